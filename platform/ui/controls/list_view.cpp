/*
 * Presents rows and columns in a QTableView backed by a private Model that either stores the rows
 * or, with LVS_OWNERDATA, holds only a count and asks the parent for each cell. Setters change the
 * Model, which tells the view, and the view then reads cells back through data(). User actions
 * travel the other way, as Qt signals or setData() calls that become notifications to the parent.
 * Setters that could trigger such reports hold a Quiet. model_ is set in createWidget() and
 * cleared on WM_DESTROY, so a null model_ means there is no live list.
 */
#include "list_view.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTableView>

#include "ui/controls/check_indicator.h"
#include "ui/image_internal.h"
#include "ui/qt_convert.h"

namespace plat {

// Holds the list's content and answers the view's questions about it. It belongs to the view, not
// to the ListView, and reaches the latter only through the list pointer, so each use of that
// pointer has to allow for null.
struct ListView::Model : QAbstractTableModel {
    struct Row {
        std::vector<std::wstring> texts;
        int image = -1;
        bool checked = false;
        std::uintptr_t data = 0;
    };
    struct Column {
        std::wstring heading;
        int format = LVCFMT_LEFT;
    };

    // Null once the list's window is gone: the view is deleted later, and
    // while it goes it may still ask the model for rows and cells.
    ListView* list = nullptr;
    std::vector<Column> columns;
    // Stays empty in a virtual list, since insertItem() refuses there. Methods that check an index
    // against rows.size() therefore reject every item of a virtual list without a separate test.
    std::vector<Row> rows;
    int virtualCount = 0;
    std::vector<QPixmap> icons;

    // False once list is null. A virtual list then falls back to the empty rows and reports no
    // rows, so the parent isn't asked again.
    bool isVirtual() const { return list && (list->controlStyle() & LVS_OWNERDATA) != 0; }
    bool checkBoxes() const { return list && (list->extendedStyle() & LVS_EX_CHECKBOXES) != 0; }

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return isVirtual() ? virtualCount : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        // At least one column is reported, so items show their text even before insertColumn() is
        // called. ListView::columnCount() gives the real number, which may be 0.
        return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns.size()));
    }

    // The parent's answer for a virtual cell.
    NotifyListDispInfo dispInfo(int row, int column) const {
        NotifyListDispInfo info;
        info.iItem = row;
        info.iSubItem = column;
        // The parent fills the record in place before this call returns. The view may ask often,
        // so each repaint of a virtual cell can cost several of these calls.
        if (list) list->notifyParent(info.hdr, LVN_GETDISPINFO);
        return info;
    }

    // The cell's colours after the parent's custom-draw answer.
    bool cellColors(int row, int column, QColor& text, QColor& back) const {
        if (!list || !list->nativeWidget()) return false;
        const QPalette& p = list->nativeWidget()->palette();
        NotifyListCustomDraw cd;
        cd.dwItemSpec = row;
        cd.iSubItem = column;
        // The record starts with the palette's colours, so a parent that changes only one of them
        // keeps the other as it was.
        cd.clrText = qt::color(p.color(QPalette::Text));
        cd.clrTextBk = qt::color(p.color(QPalette::Base));
        // Any other answer leaves the cell to the view's normal colours. data() comes here
        // separately for text and background, so the parent is asked once for each.
        if (list->notifyParent(cd.hdr, NM_CUSTOMDRAW) != CDRF_NEWFONT) return false;
        text = qt::color(cd.clrText);
        back = qt::color(cd.clrTextBk);
        return true;
    }

    // The horizontal alignment of a column's format, for its cells and its
    // heading alike: a heading sits over its values.
    QVariant alignmentOf(int c) const {
        // The column reported when none was inserted has no entry in columns and is aligned left.
        const int format = c < static_cast<int>(columns.size()) ? columns[c].format : LVCFMT_LEFT;
        const Qt::Alignment h = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int r = index.row(), c = index.column();
        switch (role) {
            case Qt::DisplayRole: {
                if (isVirtual()) return qt::str(dispInfo(r, c).text);
                const auto& texts = rows[r].texts;
                // A row may hold fewer texts than there are columns; the missing cells are blank.
                return c < static_cast<int>(texts.size()) ? qt::str(texts[c]) : QString();
            }
            case Qt::DecorationRole: {
                if (c != 0) return {};
                // Icons appear in the first column only. An index outside the strip, such as the
                // default -1, shows none.
                const int image = isVirtual() ? dispInfo(r, 0).iImage : rows[r].image;
                if (image >= 0 && image < static_cast<int>(icons.size())) return icons[image];
                return {};
            }
            case Qt::CheckStateRole:
                if (c != 0 || !checkBoxes() || isVirtual()) return {};
                return rows[r].checked ? Qt::Checked : Qt::Unchecked;
            case Qt::ForegroundRole:
            case Qt::BackgroundRole: {
                QColor text, back;
                if (!cellColors(r, c, text, back)) return {};
                return role == Qt::ForegroundRole ? text : back;
            }
            case Qt::TextAlignmentRole: return alignmentOf(c);
            default: return {};
        }
    }

    // Reached from the view when the user clicks a check box, and from setCheck() under a Quiet.
    // An unchanged state counts as success but is not reported.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || isVirtual() || !index.isValid()) return false;
        Row& row = rows[index.row()];
        const bool now = value.toInt() == Qt::Checked;
        if (now == row.checked) return true;
        // The new state is stored and shown before the parent is told, so a handler that calls
        // check() reads the new value. The row reference is not used after the notification,
        // because the handler may insert or delete rows and so invalidate it.
        row.checked = now;
        changed(index, index, {Qt::CheckStateRole});
        if (list && !list->quiet()) {
            NotifyListView n;
            n.iItem = index.row();
            n.uChanged = 8;
            n.uNewState = now ? LVIS_CHECKED : LVIS_UNCHECKED;
            n.uOldState = now ? LVIS_UNCHECKED : LVIS_CHECKED;
            list->notifyParent(n.hdr, LVN_ITEMCHANGED);
        }
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // This flag is what lets the view turn a click into a setData() call; without it a check
        // box would be drawn but not react.
        if (index.column() == 0 && checkBoxes() && !isVirtual()) f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // Refuses the vertical header and also the stand-alone column shown when none was
        // inserted, which has no heading.
        if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size())) return {};
        if (role == Qt::TextAlignmentRole) return alignmentOf(section);
        if (role != Qt::DisplayRole) return {};
        return qt::str(columns[section].heading);
    }

    // While drawing is off (setRedraw(false)) the rows change without
    // telling the view; turning it on again resets the view once.
    bool frozen = false;

    // Makes the view read everything anew, at the cost of its selection and current item. While
    // frozen it does nothing, and setRedraw(true) makes up for it.
    void reset() {
        if (frozen) return;
        beginResetModel();
        endResetModel();
    }
    // An empty role list tells the view that any aspect of the cells may have changed.
    void changed(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles = {}) {
        if (!frozen) emit dataChanged(from, to, roles);
    }
    // The caller must pass a position from 0 to rows.size(). The vector may change only between
    // the begin and end calls, which let the view shift its selection along with the rows.
    void insertRowAt(int at, Row row) {
        if (frozen) {
            rows.insert(rows.begin() + at, std::move(row));
            return;
        }
        beginInsertRows({}, at, at);
        rows.insert(rows.begin() + at, std::move(row));
        endInsertRows();
    }
    // Expects an existing row. Removing a selected one makes the view report a selection change,
    // which deleteItem() silences with its Quiet.
    void removeRowAt(int at) {
        if (frozen) {
            rows.erase(rows.begin() + at);
            return;
        }
        beginRemoveRows({}, at, at);
        rows.erase(rows.begin() + at);
        endRemoveRows();
    }
};

namespace {
// Casting null gives null, so callers test the result to see whether a widget exists.
QTableView* table(QWidget* w) { return static_cast<QTableView*>(w); }
}  // namespace

// Runs destroy() while the object is still a ListView. From a base class destructor, WM_DESTROY
// could no longer reach the handleMessage() override that detaches the model.
ListView::~ListView() { destroy(); }

QWidget* ListView::createWidget(QWidget* parent) {
    auto* t = new QTableView(parent);
    model_ = new Model;
    // As a child of the view the model is deleted together with it, so ListView never deletes
    // model_ itself.
    model_->setParent(t);
    model_->list = this;
    // Setting the model also creates the selection model that onCreated() connects to. Setting
    // another model later would replace it and lose that connection.
    t->setModel(model_);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(20);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setVisible((controlStyle() & LVS_NOCOLUMNHEADER) == 0);
    t->horizontalHeader()->setStretchLastSection(false);
    t->setShowGrid(false);
    t->setWordWrap(false);
    // Clicking any cell selects its whole row, so the selection can be handled as a set of item
    // indexes.
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode((controlStyle() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setIconSize(QSize(16, 16));
    t->setStyleSheet(detail::checkIndicatorStyle("QTableView"));
    return t;
}

void ListView::onCreated() {
    QTableView* t = table(nativeWidget());
    QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, t,
                     [this](const QItemSelection& on, const QItemSelection& off) {
                         // Selection changes made under a Quiet, such as those of setItemState(),
                         // end here.
                         if (quiet()) return;
                         auto report = [this](const QItemSelection& sel, bool selected) {
                             std::vector<int> seen;
                             for (const QModelIndex& i : sel.indexes()) {
                                 // The selection lists one index for each cell. With 3 columns,
                                 // selecting row 4 yields 3 indexes but only one notification.
                                 if (std::find(seen.begin(), seen.end(), i.row()) != seen.end()) continue;
                                 seen.push_back(i.row());
                                 NotifyListView n;
                                 n.iItem = i.row();
                                 n.uChanged = 8;
                                 n.uNewState = selected ? LVIS_SELECTED : 0;
                                 n.uOldState = selected ? 0 : LVIS_SELECTED;
                                 notifyParent(n.hdr, LVN_ITEMCHANGED);
                             }
                         };
                         // Deselected rows are reported first: moving from row 2 to row 5 sends
                         // row 2 with LVIS_SELECTED as old state, then row 5 with it as new state.
                         report(off, false);
                         report(on, true);
                     });
    QObject::connect(t->horizontalHeader(), &QHeaderView::sectionClicked, t, [this](int section) {
        NotifyListView n;
        // A heading belongs to no item, so only iSubItem says what was clicked.
        n.iItem = -1;
        n.iSubItem = section;
        notifyParent(n.hdr, LVN_COLUMNCLICK);
    });
    // Shared by click and double click; an invalid index is reported as item -1, column 0.
    auto activate = [this](const QModelIndex& i, std::int32_t code) {
        NotifyItemActivate n;
        n.iItem = i.isValid() ? i.row() : -1;
        n.iSubItem = i.isValid() ? i.column() : 0;
        notifyParent(n.hdr, code);
    };
    QObject::connect(t, &QTableView::clicked, t, [activate](const QModelIndex& i) { activate(i, NM_CLICK); });
    QObject::connect(t, &QTableView::doubleClicked, t, [activate](const QModelIndex& i) { activate(i, NM_DBLCLK); });
}

LResult ListView::handleMessage(Message& m) {
    if (m.id == WM_RBUTTONUP) {
        NotifyItemActivate n;
        // A right click on empty space is reported too, with iItem = -1.
        n.iItem = hitTest(pointFromLParam(m.lparam), &n.iSubItem);
        notifyParent(n.hdr, NM_RCLICK);
    }
    // Default processing comes before the detaching below, so the model can still reach the list
    // while WM_DESTROY is handled.
    const LResult result = Control::handleMessage(m);
    if (m.id == WM_DESTROY && model_) {
        // The view outlives this window until Qt deletes it; from here on
        // its model answers without the list.
        model_->list = nullptr;
        model_ = nullptr;
    }
    return result;
}

void ListView::setExtendedStyle(std::uint32_t exStyle) {
    exStyle_ = exStyle;
    if (QTableView* t = table(nativeWidget())) {
        t->setShowGrid((exStyle & LVS_EX_GRIDLINES) != 0);
        // Check boxes depend on the extended style, which the model reads through list. The style
        // is therefore stored first, and the view is then made to ask again.
        model_->reset();
    }
}

void ListView::setImageStrip(const Image& strip, int cx, Color transparent) {
    if (!model_ || strip.isNull() || cx <= 0) return;
    // The colour key is applied to a clone, which leaves the caller's strip unchanged.
    Image keyed = strip.clone();
    keyed.applyColorKey(transparent);
    model_->icons.clear();
    // Cuts the strip into whole tiles: a width of 50 with cx = 16 gives tiles at 0, 16 and 32, and
    // the last 2 pixels are dropped.
    for (int x = 0; x + cx <= keyed.width(); x += cx)
        model_->icons.push_back(QPixmap::fromImage(keyed.copy(Rect::fromSize(x, 0, cx, keyed.height())).impl().image));
    model_->reset();
}

int ListView::insertColumn(int index, const std::wstring& heading, int width, int format) {
    if (!model_) return -1;
    const int at = index < 0 || index > static_cast<int>(model_->columns.size()) ? static_cast<int>(model_->columns.size())
                                                                                : index;
    model_->columns.insert(model_->columns.begin() + at, {heading, format});
    // Keeps later texts under their headings: inserting at 1 turns {"a", "b"} into {"a", "", "b"}.
    // Rows that end before the new column need nothing, as missing texts read as blank.
    for (auto& row : model_->rows)
        if (static_cast<int>(row.texts.size()) > at) row.texts.insert(row.texts.begin() + at, std::wstring());
    model_->reset();
    // Follows the reset because the header has no section for a new last column until the model
    // has announced it.
    table(nativeWidget())->setColumnWidth(at, width);
    return at;
}

bool ListView::deleteColumn(int column) {
    if (!model_ || column < 0 || column >= static_cast<int>(model_->columns.size())) return false;
    model_->columns.erase(model_->columns.begin() + column);
    // The counterpart of insertColumn(): texts to the right move one place left, and rows too
    // short to have this column stay as they are.
    for (auto& row : model_->rows)
        if (static_cast<int>(row.texts.size()) > column) row.texts.erase(row.texts.begin() + column);
    model_->reset();
    return true;
}

bool ListView::setColumnHeading(int column, const std::wstring& heading) {
    if (!model_ || column < 0 || column >= static_cast<int>(model_->columns.size())) return false;
    model_->columns[column].heading = heading;
    // Only the header is told, so the selection survives, unlike after a reset.
    emit model_->headerDataChanged(Qt::Horizontal, column, column);
    return true;
}

std::wstring ListView::columnHeading(int column) const {
    if (!model_ || column < 0 || column >= static_cast<int>(model_->columns.size())) return {};
    return model_->columns[column].heading;
}

int ListView::columnCount() const { return model_ ? static_cast<int>(model_->columns.size()) : 0; }

int ListView::columnWidth(int column) const {
    QTableView* t = table(nativeWidget());
    return t ? t->columnWidth(column) : 0;
}

void ListView::setColumnWidth(int column, int width) {
    if (QTableView* t = table(nativeWidget())) t->setColumnWidth(column, width);
}

int ListView::insertItem(int index, const std::wstring& text, int image) {
    // A virtual list stores no rows; its length is set with setItemCount() instead.
    if (!model_ || model_->isVirtual()) return -1;
    const int count = static_cast<int>(model_->rows.size());
    // With 3 items, an index of -1 or 9 becomes 3, and the position actually used is returned.
    const int at = index < 0 || index > count ? count : index;
    Quiet q(*this);
    Model::Row row;
    row.texts.push_back(text);
    row.image = image;
    model_->insertRowAt(at, std::move(row));
    return at;
}

bool ListView::setItemText(int item, int subItem, const std::wstring& text) {
    if (!model_ || item < 0 || item >= static_cast<int>(model_->rows.size()) || subItem < 0) return false;
    auto& texts = model_->rows[item].texts;
    // Grows the row on demand: with one text stored and subItem 3, the row gets four texts and
    // columns 1 and 2 stay blank.
    if (static_cast<int>(texts.size()) <= subItem) texts.resize(subItem + 1);
    texts[subItem] = text;
    const QModelIndex i = model_->index(item, subItem);
    model_->changed(i, i);
    return true;
}

void ListView::setRedraw(bool on) {
    // Acts only when the state really changes: setRedraw(true) on a list that isn't frozen returns
    // here. Calls don't nest, so one setRedraw(true) ends any number of setRedraw(false).
    if (!model_ || on != model_->frozen) return;
    model_->frozen = !on;
    if (on) model_->reset();
}

std::wstring ListView::itemText(int item, int subItem) const {
    if (!model_ || item < 0 || subItem < 0) return {};
    // In a virtual list each read is a synchronous question to the parent, so it must be able to
    // answer LVN_GETDISPINFO at this moment.
    if (model_->isVirtual()) return item < model_->virtualCount ? model_->dispInfo(item, subItem).text : L"";
    if (item >= static_cast<int>(model_->rows.size())) return {};
    const auto& texts = model_->rows[item].texts;
    return subItem < static_cast<int>(texts.size()) ? texts[subItem] : std::wstring();
}

bool ListView::setItemImage(int item, int image) {
    if (!model_ || item < 0 || item >= static_cast<int>(model_->rows.size())) return false;
    model_->rows[item].image = image;
    const QModelIndex i = model_->index(item, 0);
    model_->changed(i, i);
    return true;
}

int ListView::itemImage(int item) const {
    if (!model_ || item < 0) return -1;
    if (model_->isVirtual()) return item < model_->virtualCount ? model_->dispInfo(item, 0).iImage : -1;
    return item < static_cast<int>(model_->rows.size()) ? model_->rows[item].image : -1;
}

bool ListView::deleteItem(int item) {
    if (!model_ || item < 0 || item >= static_cast<int>(model_->rows.size())) return false;
    Quiet q(*this);
    model_->removeRowAt(item);
    return true;
}

void ListView::deleteAllItems() {
    if (!model_) return;
    Quiet q(*this);
    // Covers both kinds of list by emptying the stored rows and the virtual count. Columns and
    // icons remain.
    model_->rows.clear();
    model_->virtualCount = 0;
    model_->reset();
}

void ListView::setItemData(int item, std::uintptr_t data) {
    if (model_ && item >= 0 && item < static_cast<int>(model_->rows.size())) model_->rows[item].data = data;
}

std::uintptr_t ListView::itemData(int item) const {
    if (!model_ || item < 0 || item >= static_cast<int>(model_->rows.size())) return 0;
    return model_->rows[item].data;
}

void ListView::setItemCount(int count) {
    if (!model_ || !model_->isVirtual()) return;
    Quiet q(*this);
    // A negative count is taken as 0. The reset that follows drops the selection even when the
    // count stays the same.
    model_->virtualCount = std::max(0, count);
    model_->reset();
}

// rowCount() picks the virtual count or the stored rows, so range checks based on itemCount() fit
// both kinds of list.
int ListView::itemCount() const { return model_ ? model_->rowCount() : 0; }

bool ListView::setCheck(int item, bool checked) {
    if (!model_ || item < 0 || item >= static_cast<int>(model_->rows.size())) return false;
    Quiet q(*this);
    // Uses the same path as a user's click, but the Quiet keeps LVN_ITEMCHANGED from being sent.
    // The result is true even if the item already had that state.
    return model_->setData(model_->index(item, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool ListView::check(int item) const {
    return model_ && item >= 0 && item < static_cast<int>(model_->rows.size()) && model_->rows[item].checked;
}

bool ListView::setItemState(int item, std::uint32_t state, std::uint32_t mask) {
    QTableView* t = table(nativeWidget());
    // -1 is allowed and stands for all items in the selection part below.
    if (!t || item < -1 || item >= itemCount()) return false;
    Quiet q(*this);
    // Only states named in mask are touched: state 0 with mask LVIS_SELECTED deselects, while mask
    // 0 changes nothing. The Rows flag widens the index in column 0 to the whole row.
    if (mask & LVIS_SELECTED) {
        const auto flags = ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                           QItemSelectionModel::Rows;
        if (item == -1) {
            if (state & LVIS_SELECTED) t->selectAll();
            else t->clearSelection();
        } else {
            t->selectionModel()->select(model_->index(item, 0), flags);
        }
    }
    // Focus moves only for a single item with LVIS_FOCUSED in both state and mask. NoUpdate keeps
    // the selection as it is while the current item changes.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED) && item >= 0)
        t->selectionModel()->setCurrentIndex(model_->index(item, 0), QItemSelectionModel::NoUpdate);
    return true;
}

std::uint32_t ListView::itemState(int item, std::uint32_t mask) const {
    QTableView* t = table(nativeWidget());
    if (!t || item < 0 || item >= itemCount()) return 0;
    std::uint32_t state = 0;
    if (t->selectionModel()->isRowSelected(item, {})) state |= LVIS_SELECTED;
    if (t->selectionModel()->currentIndex().row() == item) state |= LVIS_FOCUSED;
    // Exactly one of the two check states is set when the list has check boxes, and neither when
    // it doesn't.
    if (model_->checkBoxes() && !model_->isVirtual()) state |= check(item) ? LVIS_CHECKED : LVIS_UNCHECKED;
    return state & mask;
}

std::vector<int> ListView::selectedItems() const {
    std::vector<int> out;
    QTableView* t = table(nativeWidget());
    if (!t) return out;
    for (const QModelIndex& i : t->selectionModel()->selectedRows()) out.push_back(i.row());
    // Qt doesn't promise the rows in list order, and nextSelected() relies on them ascending.
    std::sort(out.begin(), out.end());
    return out;
}

int ListView::selectedCount() const { return static_cast<int>(selectedItems().size()); }

int ListView::nextSelected(int after) const {
    // Start with -1 and pass each result back in: for selected rows 2, 5 and 9 the calls give 2,
    // 5, 9 and then -1. Each call collects the selection afresh.
    for (int row : selectedItems())
        if (row > after) return row;
    return -1;
}

Rect ListView::itemRect(int item) const {
    QTableView* t = table(nativeWidget());
    if (!t || item < 0 || item >= itemCount()) return {};
    QRect r = t->visualRect(model_->index(item, 0));
    // Takes the vertical extent from the first cell and spreads it over the visible width. QRect's
    // right edge is inclusive, so a viewport 200 wide gives 0 to 199.
    r.setLeft(0);
    r.setRight(t->viewport()->width() - 1);
    // The viewport lies below the header and inside the frame; adding its position turns the
    // rectangle into client coordinates.
    return qt::rect(r.translated(t->viewport()->pos()));
}

Rect ListView::subItemRect(int item, int subItem) const {
    QTableView* t = table(nativeWidget());
    if (!t || item < 0 || item >= itemCount()) return {};
    return qt::rect(t->visualRect(model_->index(item, subItem)).translated(t->viewport()->pos()));
}

int ListView::hitTest(Point p, int* subItem) const {
    QTableView* t = table(nativeWidget());
    if (!t) return -1;
    // Maps the client point into the viewport, the reverse of itemRect(). A point over no cell
    // gives -1, with *subItem set to 0.
    const QModelIndex i = t->indexAt(t->viewport()->mapFrom(t, qt::point(p)));
    if (subItem) *subItem = i.isValid() ? i.column() : 0;
    return i.isValid() ? i.row() : -1;
}

void ListView::ensureVisible(int item) {
    if (QTableView* t = table(nativeWidget()); t && item >= 0 && item < itemCount()) t->scrollTo(model_->index(item, 0));
}

void ListView::redrawItems(int first, int last) {
    // Also guards the clamps below, which need an upper bound of at least 0.
    if (!model_ || itemCount() == 0) return;
    // With 10 items, a request for 8 to 20 becomes 8 to 9, and a last below first is raised to
    // first. In a virtual list this makes the view ask the parent again for visible cells in the
    // range.
    first = std::clamp(first, 0, itemCount() - 1);
    last = std::clamp(last, first, itemCount() - 1);
    model_->changed(model_->index(first, 0), model_->index(last, model_->columnCount() - 1));
}

}  // namespace plat
