#pragma once
// The chat rich edits: the input box that turns its text, emotions and
// pictures into message markup, and the output box that shows messages
// written from markup (emotions as pictures, headers in blue, links).
//
// Threads: UI thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/char_format.h"
#include "core/message_object.h"
#include "ui/controls/rich_edit.h"
#include "ui/drop_target.h"

class CEmotionCatalog;
namespace ui {
class CEmotion;

// How far a message's text stands in under its header line (300 twips).
inline constexpr int kContentIndentPixels = 20;

// Object kinds of CountObjects' mask.
inline constexpr int kObjectEmotion = 1;
inline constexpr int kObjectPicture = 4;

class CQvChatRichEdit : public plat::RichEdit {
public:
    ~CQvChatRichEdit() override;
    // Where emotion pictures ("pixmaps/") and sent pictures (the client's
    // temporary folder) are found; the catalogue that turns pattern text
    // into emotions. Not owned.
    void SetSources(const CEmotionCatalog* catalog, std::filesystem::path pixmapFolder,
                    std::filesystem::path pictureFolder);
    const CEmotionCatalog* Catalog() const { return catalog_; }
    const std::filesystem::path& PictureFolder() const { return pictureFolder_; }

    // The whole content as message markup: text escaped, emotions as their
    // pattern text, pictures as their object markup.
    std::wstring GetMarkup() const;
    // The emotion's picture at the caret; false when it has none.
    bool InsertEmotion(const std::shared_ptr<CEmotion>& emotion);
    // A picture of the temporary folder at the caret; false when unreadable.
    bool InsertImage(const std::shared_ptr<CDirectSendImage>& image);
    // The number of embedded objects of the kinds in the mask.
    int CountObjects(int mask) const;
    // The pictures to upload, by file name.
    std::map<std::wstring, std::shared_ptr<CMessageObject>> CollectImageObjects() const;
    // All text and objects.
    void ClearAll();
    // The objects embedded since the last ClearAll, counted without walking
    // the text.
    int HeldObjects() const { return static_cast<int>(objects_.size()); }
    // The default character format as the record that travels with a message.
    CharFormat DefaultRecord() const;
    void ApplyRecord(int start, int end, const CharFormat& record);
    // Sets the default face, size (points), effect bit and colour.
    void SetDefaultFontFace(const std::wstring& face);
    void SetDefaultFontSize(int points);
    void SetDefaultCharEffect(std::uint32_t effect, bool on);
    void SetDefaultTextColor(plat::Color color);

    // Embeds a picture file as an object standing for `object`.
    bool InsertObjectFor(const std::filesystem::path& picture, std::shared_ptr<CMessageObject> object);
    std::shared_ptr<CMessageObject> ObjectOf(std::uint64_t id) const;

    // A received picture that is not in the temporary folder yet: it shows
    // as the loading picture ("Images/LoadingImage.gif" of the pixmap
    // folder) and its name goes here, once per name until it is resolved;
    // without a handler it shows as "[图片]".
    std::function<void(const std::wstring& name)> onMissingPicture;
    // The picture of that name arrived in the temporary folder (or could
    // not be fetched: "[图片]" takes its place); its loading pictures are
    // replaced. The number of objects replaced.
    int ResolvePicture(const std::wstring& name, bool arrived);
    std::filesystem::path LoadingPicture() const { return pixmapFolder_ / "Images" / "LoadingImage.gif"; }

    // Keys pressed in the edit go here first (virtual key, Control held);
    // true consumes the key.
    std::function<bool(int vk, bool control)> onKey;
    plat::LResult handleMessage(plat::Message& m) override;

    // Drags and drops over the edit; no callback is set by the windows.
    CTalvorOleDropTargetEx dropTarget;

protected:
    void onCreated() override;

private:
    const CEmotionCatalog* catalog_ = nullptr;
    std::filesystem::path pixmapFolder_;
    std::filesystem::path pictureFolder_;
    std::map<std::uint64_t, std::shared_ptr<CMessageObject>> objects_;
    std::uint64_t nextId_ = 1;
    std::set<std::wstring> fetching_;

    friend void AppendPictureObject(CQvChatRichEdit& edit, const std::wstring& id, const plat::CharFormat& format);
};

// A picture object of received markup at the end: the picture of the
// temporary folder, the loading picture while it is fetched, or "[图片]".
void AppendPictureObject(CQvChatRichEdit& edit, const std::wstring& id, const plat::CharFormat& format);

// The picture file of an emotion under the pixmap folder.
std::filesystem::path EmotionPictureFile(const std::filesystem::path& pixmapFolder, const CEmotion& emotion);
// The most emotions and pictures one append embeds; those beyond show as
// their pattern text and "[图片]".
struct MarkupObjectLimits {
    int emotions = std::numeric_limits<int>::max();
    int pictures = std::numeric_limits<int>::max();
};
// Parses the markup and appends it: text in its format, emotions and
// pictures as objects within the limits. Returns the new end position.
int AppendMarkup(CQvChatRichEdit& edit, const std::wstring& markup, MarkupObjectLimits limits = {});
// Appends the text in blue, "宋体" 9 points, and scrolls to the end.
void AppendMessageHeader(const std::wstring& text, plat::RichEdit& edit);
void AppendText(plat::RichEdit& edit, const std::wstring& text);
// The text from `start` over `count` characters (-1: to the end).
std::wstring GetTextRange(const plat::RichEdit& edit, int start, int count);
// Gives the selection the link effect, as one link to its text.
void MarkSelectionAsLink(plat::RichEdit& edit);

}  // namespace ui
