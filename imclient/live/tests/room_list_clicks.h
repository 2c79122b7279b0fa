#pragma once
// What a user's click on the room list does, for the tests that drive it.

#include "live/room_list_dlg.h"
#include "ui/message.h"

// Selects a row of the room list as the user's click does: the list view
// reports the change to its dialog (a selection made in code is not).
inline void SelectRoomListRow(CRoomListDlg& dialog, int row) {
    dialog.list.setItemState(row, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    plat::NotifyListView n;
    n.hdr.from = dialog.list.handle();
    n.hdr.idFrom = CRoomListDlg::IDC_ROOM_LIST;
    n.hdr.code = plat::LVN_ITEMCHANGED;
    n.iItem = row;
    n.uChanged = 8;
    n.uNewState = plat::LVIS_SELECTED | plat::LVIS_FOCUSED;
    plat::send(dialog.handle(), plat::WM_NOTIFY, CRoomListDlg::IDC_ROOM_LIST, reinterpret_cast<plat::LParam>(&n));
}
