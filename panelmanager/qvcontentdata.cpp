/*
 * Exchange picks the direction from the archive, so one pair of calls both loads and stores the
 * two flags.
 */
#include "qvcontentdata.h"

#include "qvserialize.h"

void QvContentData::Serialize(QvSerialize& archive) {
    QvSerializeWrapper scope(archive);
    Exchange(scope, "Passive", Passive);
    Exchange(scope, "DrawBorder", DrawBorder);
}

std::string QvContentData::GetName() { return {}; }
std::string QvContentData::GetClassNameW() { return {}; }
void QvContentData::SaveToMemory(QvSerialize&) {}
