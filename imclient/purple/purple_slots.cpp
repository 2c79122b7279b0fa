/*
 * Hands every caller the same table, built on first use.
 */
#include "purple/purple_slots.h"

PurpleSlots& GetPurpleSlots() {
    static PurpleSlots slots;
    return slots;
}
