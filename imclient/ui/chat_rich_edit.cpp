/*
 * Keeps the pictures in a chat edit tied to the message objects they stand for: the base edit
 * knows a picture by a number, and objects_ maps that number to the object. AppendMarkup turns
 * markup into text and objects, and GetMarkup walks the text to build markup again. A picture
 * whose file is absent is first shown as the loading picture and asked for through
 * onMissingPicture; whoever handles that must call ResolvePicture with the outcome, which swaps
 * the picture or a text in. Insertions happen at the caret, so appending code first moves it to
 * the end.
 */
#include "ui/chat_rich_edit.h"

#include "core/emotion_catalog.h"
#include "core/markup.h"
#include "core/xml_escape.h"
#include "text/text.h"
#include "ui/input.h"

namespace ui {
namespace {

// Pieces that become pictures in a chat edit: text, system and stock faces.
constexpr int kSplitFlags = PIECE_TEXT | PIECE_EMOTION | PIECE_STOCK_EMOTION;

// Both conversions round to the nearest whole number, and any whole point size survives the round
// trip: 9 points give 12 pixels and back 9, 10 give 13 and back 10, 11 give 15 and back 11.
int pointsToPixels(int points) { return (points * 4 + 1) / 3; }
int pixelsToPoints(int pixels) { return (pixels * 3 + 2) / 4; }

// Only fields named in the mask are taken over; colour, face and height otherwise stay unset, and
// an effect needs both its mask bit and its effect bit. Record heights are twentieths of a point:
// 180 is 9 points, so 12 pixels.
plat::CharFormat toPlat(const CharFormat& record) {
    plat::CharFormat f;
    if (record.mask & CFM_COLOR) f.color = static_cast<plat::Color>(record.textColor & 0xFFFFFF);
    if ((record.mask & CFM_FACE) && !record.faceName.empty()) f.face = record.faceName;
    if ((record.mask & CFM_SIZE) && record.height > 0) f.height = pointsToPixels(record.height / 20);
    f.bold = (record.mask & CFM_BOLD) && (record.effects & CFE_BOLD);
    f.italic = (record.mask & CFM_ITALIC) && (record.effects & CFE_ITALIC);
    f.underline = (record.mask & CFM_UNDERLINE) && (record.effects & CFE_UNDERLINE);
    return f;
}

// The format of markup elements on top of the inherited one.
plat::CharFormat withElement(plat::CharFormat f, const CTagElement& e) {
    // The format is a copy, so a change made here holds for this element and what is nested in it
    // and does not leak to its siblings.
    if (e.IsNamed(L"b")) f.bold = true;
    if (e.IsNamed(L"i")) f.italic = true;
    if (e.IsNamed(L"u")) f.underline = true;
    if (e.IsNamed(L"font")) {
        const std::wstring face = e.GetAttribute(L"FACE");
        if (!face.empty()) f.face = face;
        // A missing SIZE reads as 0, fails the range test below and leaves the inherited height.
        // Sizes from 1 to 199 points are accepted.
        const int size = std::wcstol(e.GetAttribute(L"SIZE", L"0").c_str(), nullptr, 10);
        if (size > 0 && size < 200) f.height = pointsToPixels(size);
        const std::wstring color = e.GetAttribute(L"COLOR");
        if (!color.empty()) f.color = static_cast<plat::Color>(std::wcstoul(color.c_str(), nullptr, 10) & 0xFFFFFF);
    }
    return f;
}

// Appends parsed markup in one pass. Neighbouring text (emotions past the
// limit included) goes in as one insert, so the number of edit operations
// follows the number of objects and elements, not of characters.
class MarkupAppender {
public:
    MarkupAppender(CQvChatRichEdit& edit, MarkupObjectLimits limits) : edit_(edit), limits_(limits) {}

    // Walks the tree depth first, which is the order of the text. Nested elements get the format
    // of their parent plus their own changes.
    void append(const CTagElement& parent, const plat::CharFormat& format) {
        for (const auto& child : parent.GetChildren()) {
            if (auto* text = dynamic_cast<const CTagTextNode*>(child.get())) {
                appendText(text->GetText(), format);
                continue;
            }
            auto* element = dynamic_cast<const CTagElement*>(child.get());
            if (element == nullptr) continue;
            if (element->IsNamed(L"OBJECT") && element->GetAttribute(L"TYPE") == L"IMG") {
                if (pictures_ < limits_.pictures) {
                    // Counted before the insertion, so a picture that ends up as text still uses
                    // one of the allowed places. Emotions count only once they are in.
                    ++pictures_;
                    AppendPictureObject(edit_, element->GetAttribute(L"ID"), format);
                } else {
                    insert(L"[图片]", format);
                }
                continue;
            }
            // An element with an unknown name adds no format, but its contents are still shown.
            append(*element, withElement(format, *element));
        }
    }

private:
    void appendText(const std::wstring& text, const plat::CharFormat& format) {
        const CEmotionCatalog* catalog = edit_.Catalog();
        if (catalog == nullptr) {
            insert(text, format);
            return;
        }
        // Collects text until an emotion really goes in. With the limit at 10, the eleventh
        // emotion joins the run as its pattern, so the text around it remains one insert.
        std::wstring run;
        for (const auto& piece : catalog->SplitText(text, kSplitFlags)) {
            if (const std::wstring* t = piece->text()) {
                run += *t;
                continue;
            }
            auto emotion = piece->emotion();
            if (emotion && emotions_ < limits_.emotions) {
                // The text before the emotion has to go in first to keep the order. If the emotion
                // then fails to insert, the run is already empty and starts again with its
                // pattern.
                insert(run, format);
                run.clear();
                edit_.setSel(edit_.length(), -1);
                if (edit_.InsertEmotion(emotion)) {
                    ++emotions_;
                    continue;
                }
            }
            run += emotion ? emotion->GetPattern() : std::wstring();
        }
        insert(run, format);
    }

    void insert(const std::wstring& text, const plat::CharFormat& format) {
        if (text.empty()) return;
        edit_.setSel(edit_.length(), -1);
        edit_.insertText(text, format);
    }

    CQvChatRichEdit& edit_;
    const MarkupObjectLimits limits_;
    int emotions_ = 0;
    int pictures_ = 0;
};

}  // namespace

void AppendPictureObject(CQvChatRichEdit& edit, const std::wstring& id, const plat::CharFormat& format) {
    edit.setSel(edit.length(), -1);
    // The picture arrives under its name in the temporary folder; a name
    // that is not one plain file name is never looked up.
    const std::filesystem::path name = plat::text::toUtf8(id);
    // Of "a/b.png" filename() returns only "b.png", so the comparison fails and the name is
    // refused. "." and ".." equal their own filename() and need separate tests.
    const bool plain = !id.empty() && name.filename() == name && id != L"." && id != L"..";
    if (!plain) {
        edit.insertText(L"[图片]", format);
        return;
    }
    std::error_code ec;
    const bool here = std::filesystem::is_regular_file(edit.PictureFolder() / name, ec);
    if (!here && edit.onMissingPicture) {
        // Shown loading until the picture has been fetched.
        if (edit.InsertObjectFor(edit.LoadingPicture(), std::make_shared<CDirectSendImage>(id))) {
            // Asked for once per name, however many messages show it; ResolvePicture replaces all
            // the placeholders together. The placeholder and the fetching_ entry must exist before
            // the call, because the handler may resolve the name at once.
            if (edit.fetching_.insert(id).second) edit.onMissingPicture(id);
            return;
        }
    }
    // Reached when the file is present, when nobody handles missing pictures, or when the loading
    // picture itself could not be inserted.
    if (!edit.InsertImage(std::make_shared<CDirectSendImage>(id))) edit.insertText(L"[图片]", format);
}

// Swaps the placeholders of one name for the picture, or for a text when it did not arrive or
// cannot be inserted, and returns how many were replaced.
int CQvChatRichEdit::ResolvePicture(const std::wstring& name, bool arrived) {
    // Forgotten whatever the outcome, so a later message with this picture can ask for it again.
    fetching_.erase(name);
    const std::filesystem::path file = pictureFolder_ / plat::text::toUtf8(name);
    const std::filesystem::path loading = LoadingPicture();
    int replaced = 0;
    // From the end, so earlier positions stay where they are.
    std::vector<plat::RichObject> all = objects();
    const auto selection = getSel();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto object = ObjectOf(it->id);
        // Checking the source spares objects of the same name that already show their real
        // picture.
        if (!object || !object->IsUploadObject() || object->GetObjectId() != name || it->source != loading) continue;
        // Read before the object is removed, so a text put in its place takes over its format.
        const plat::CharFormat format = formatAt(it->position);
        setSel(it->position, it->position + 1);
        // Inserting an empty text over the selected position deletes the object there. Its
        // objects_ entry is dropped separately, as the replacement gets a new id.
        insertText(L"", format);
        objects_.erase(it->id);
        setSel(it->position, it->position);
        if (!arrived || !InsertObjectFor(file, object)) insertText(L"[图片]", format);
        ++replaced;
    }
    setSel(selection.first, selection.second);
    return replaced;
}

void CQvChatRichEdit::onCreated() {
    plat::RichEdit::onCreated();
    // Done here and not in the constructor, because registration needs the created window.
    dropTarget.Register(*this);
}

// Destroys the window while this class's members still exist, since messages sent during
// destruction may reach them.
CQvChatRichEdit::~CQvChatRichEdit() { destroy(); }

plat::LResult CQvChatRichEdit::handleMessage(plat::Message& m) {
    // A key that onKey accepts by returning true is swallowed: the base edit never sees it.
    if (m.id == plat::WM_KEYDOWN && onKey && onKey(static_cast<int>(m.wparam), plat::isKeyDown(plat::VK_CONTROL)))
        return 0;
    return plat::RichEdit::handleMessage(m);
}

void CQvChatRichEdit::SetSources(const CEmotionCatalog* catalog, std::filesystem::path pixmapFolder,
                                 std::filesystem::path pictureFolder) {
    catalog_ = catalog;
    pixmapFolder_ = std::move(pixmapFolder);
    pictureFolder_ = std::move(pictureFolder);
}

std::shared_ptr<CMessageObject> CQvChatRichEdit::ObjectOf(std::uint64_t id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

// Each object takes one position in text(), so a map from position to id tells objects from
// characters. Text is gathered in a run and escaped, while an object's own markup is added
// unescaped. For "a<" followed by an emotion and "b", the result is "a&lt;", the emotion's markup,
// then "b".
std::wstring CQvChatRichEdit::GetMarkup() const {
    const std::wstring all = text();
    std::map<int, std::uint64_t> at;
    for (const plat::RichObject& o : objects()) at[o.position] = o.id;
    std::wstring markup, run;
    auto flush = [&] {
        markup += EscapeXml(run);
        run.clear();
    };
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        auto it = at.find(i);
        if (it == at.end()) {
            // Line breaks travel as vertical tabs, as the edits keep them.
            run += all[i] == L'\n' ? L'\v' : all[i];
            continue;
        }
        flush();
        // An object without an objects_ entry is left out of the markup.
        if (auto object = ObjectOf(it->second)) markup += object->ToMarkup();
    }
    flush();
    return markup;
}

// The entry is made only after the edit has accepted the picture, so a failure leaves none behind.
// The id is used up either way and is not handed out again.
bool CQvChatRichEdit::InsertObjectFor(const std::filesystem::path& picture, std::shared_ptr<CMessageObject> object) {
    const std::uint64_t id = nextId_++;
    if (!insertObject(picture, id)) return false;
    objects_[id] = std::move(object);
    return true;
}

bool CQvChatRichEdit::InsertEmotion(const std::shared_ptr<CEmotion>& emotion) {
    if (!emotion) return false;
    return InsertObjectFor(EmotionPictureFile(pixmapFolder_, *emotion), emotion);
}

bool CQvChatRichEdit::InsertImage(const std::shared_ptr<CDirectSendImage>& image) {
    if (!image) return false;
    return InsertObjectFor(pictureFolder_ / plat::text::toUtf8(image->GetObjectId()), image);
}

// Goes through the edit's own objects and not objects_, so only what still stands in the text is
// counted. The mask may combine both kinds.
int CQvChatRichEdit::CountObjects(int mask) const {
    int n = 0;
    for (const plat::RichObject& o : objects()) {
        auto object = ObjectOf(o.id);
        if (!object) continue;
        const int kind = object->IsUploadObject() ? kObjectPicture : kObjectEmotion;
        if (mask & kind) ++n;
    }
    return n;
}

// Objects with the same name collapse into one entry, so the size of the result can be smaller
// than CountObjects gives for pictures.
std::map<std::wstring, std::shared_ptr<CMessageObject>> CQvChatRichEdit::CollectImageObjects() const {
    std::map<std::wstring, std::shared_ptr<CMessageObject>> out;
    for (const plat::RichObject& o : objects())
        if (auto object = ObjectOf(o.id); object && object->IsUploadObject()) out[object->GetObjectId()] = object;
    return out;
}

void CQvChatRichEdit::ClearAll() {
    // Clearing drops the typing format; the user's font stays.
    const plat::CharFormat typing = defaultFormat();
    clear();
    // fetching_ is kept: a fetch under way still ends in ResolvePicture, which then finds nothing
    // to replace, or serves a placeholder added since.
    objects_.clear();
    setDefaultFormat(typing);
}

// The reverse of toPlat for the typing format: 12 pixels become 9 points and a height of 180.
// Face, height and colour that are not set keep the values of DefaultCharFormat.
CharFormat CQvChatRichEdit::DefaultRecord() const {
    const plat::CharFormat f = defaultFormat();
    CharFormat r = DefaultCharFormat();
    r.mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET;
    const auto effect = [](bool on, std::uint32_t bit) { return on ? bit : 0u; };
    r.effects = effect(f.bold, CFE_BOLD) | effect(f.italic, CFE_ITALIC) | effect(f.underline, CFE_UNDERLINE);
    if (f.face) r.faceName = *f.face;
    if (f.height) r.height = pixelsToPoints(*f.height) * 20;
    if (f.color) r.textColor = *f.color;
    return r;
}

void CQvChatRichEdit::ApplyRecord(int start, int end, const CharFormat& record) {
    setRangeFormat(start, end, toPlat(record));
}

// This setter and those below read the whole default format, change their part and write it back,
// so they can be called in any order without undoing one another.
void CQvChatRichEdit::SetDefaultFontFace(const std::wstring& face) {
    plat::CharFormat f = defaultFormat();
    f.face = face;
    setDefaultFormat(f);
}

void CQvChatRichEdit::SetDefaultFontSize(int points) {
    plat::CharFormat f = defaultFormat();
    f.height = pointsToPixels(points);
    setDefaultFormat(f);
}

// The effect may hold several bits; effects it does not name keep their state.
void CQvChatRichEdit::SetDefaultCharEffect(std::uint32_t effect, bool on) {
    plat::CharFormat f = defaultFormat();
    if (effect & CFE_BOLD) f.bold = on;
    if (effect & CFE_ITALIC) f.italic = on;
    if (effect & CFE_UNDERLINE) f.underline = on;
    setDefaultFormat(f);
}

void CQvChatRichEdit::SetDefaultTextColor(plat::Color color) {
    plat::CharFormat f = defaultFormat();
    f.color = color;
    setDefaultFormat(f);
}

std::filesystem::path EmotionPictureFile(const std::filesystem::path& pixmapFolder, const CEmotion& emotion) {
    const char* folder = emotion.GetKind() == EMOTION_STOCK ? "StockEMOTIONS" : "EMOTIONS";
    return pixmapFolder / folder / (plat::text::toUtf8(emotion.GetName()) + ".gif");
}

// Returns the position after the appended content: starting at length 20, five characters and one
// emotion give 26. Markup that does not parse adds nothing, so the result equals the old length.
int AppendMarkup(CQvChatRichEdit& edit, const std::wstring& markup, MarkupObjectLimits limits) {
    auto nodes = ParseMarkup(markup);
    // The base format is empty, so text carries only what its elements set; a message-wide format
    // is applied by the caller over the returned range.
    if (nodes) MarkupAppender(edit, limits).append(*nodes, plat::CharFormat{});
    return edit.length();
}

void AppendMessageHeader(const std::wstring& text, plat::RichEdit& edit) {
    plat::CharFormat blue;
    blue.color = plat::rgb(0, 0, 255);
    blue.face = L"宋体";
    blue.height = pointsToPixels(9);
    edit.appendText(text, blue);
    edit.setSel(edit.length(), -1);
    edit.scrollToEnd();
}

void AppendText(plat::RichEdit& edit, const std::wstring& text) { edit.appendText(text); }

std::wstring GetTextRange(const plat::RichEdit& edit, int start, int count) { return edit.textRange(start, count); }

// The link's target is the selected text itself. An empty selection is left as it is.
void MarkSelectionAsLink(plat::RichEdit& edit) {
    const auto [start, end] = edit.getSel();
    if (end <= start) return;
    edit.setRangeLink(start, end, GetTextRange(edit, start, end - start));
}

}  // namespace ui
