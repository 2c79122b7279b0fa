#pragma once
// Room message conversion: message markup to the HTML of a live room's
// page, both ways.
//   ToRoomHtml: a message received in the room, for the page. Peer text is
//     HTML-escaped, only the markup's own elements and attributes pass,
//     script calls keep their form with the argument as a string literal,
//     and pictures are shown from the temporary folder or fetched.
//   ToRoomMessage: a message written in the page, for sending. Stock codes
//     and links become anchors calling OnClickStock/OnClickUrl, pictures
//     chosen by the user (files of the temporary folder) are uploaded, and
//     with share set the plain text and first picture are posted to the
//     micro-blog.
// A picture id names a file of the temporary folder: only plain names are
// taken; a picture with any other id is left out.
//
// Threads: UI thread only; conversions never overlap.
#include <filesystem>
#include <functional>
#include <string>

class IQvLive;

// What a conversion asks of its room: placeholders that wait for a picture,
// the download of a stored picture, the upload of a sent one, and the
// room's name (the chat name of a shared post).
struct RoomPictureCalls {
    std::function<void(const std::wstring& elementId, const std::wstring& picture)> addPending;
    std::function<int(const std::wstring& picture, const std::filesystem::path& folder)> download;
    std::function<int(const std::filesystem::path& file, const std::wstring& picture)> upload;
    std::wstring roomName;
};

class CTalvorHtmlStringPreprocesserImpl {
public:
    // (plain text, first picture or empty, chat name)
    using SharePoster =
        std::function<void(const std::wstring& text, const std::filesystem::path& picture, const std::wstring& chat)>;

    static CTalvorHtmlStringPreprocesserImpl& Instance();

    // The room may be null: pictures then point at the temporary folder
    // and nothing is fetched or uploaded.
    std::wstring ToRoomHtml(IQvLive* room, const std::wstring& markup);
    std::wstring ToRoomMessage(IQvLive* room, const std::wstring& markup, bool share);
    std::wstring ToRoomHtml(const RoomPictureCalls* room, const std::wstring& markup);
    std::wstring ToRoomMessage(const RoomPictureCalls* room, const std::wstring& markup, bool share);

    // The folder of received and sent pictures (the signed-on user's
    // temporary folder when empty) and the picture shown while one loads
    // (the program's "pixmaps/Images/LoadingImage.gif" when empty).
    void SetFolders(std::filesystem::path temporary, std::filesystem::path loadingPicture);
    // How a shared message is posted (the file transporter's micro-blog
    // post when not set).
    void SetSharePoster(SharePoster poster);

private:
    class Walk;
    std::filesystem::path temporaryFolder() const;
    std::filesystem::path loadingPicture() const;

    std::filesystem::path temporary_;
    std::filesystem::path loading_;
    SharePoster poster_;
};

// The text as a JavaScript string literal's contents: every character that
// could end the literal, the attribute or the element is written as \uXXXX.
std::wstring EscapeScriptArgument(const std::wstring& text);
// '&', '<', '>' and '"' as the markup's entities.
std::wstring EscapeRoomText(const std::wstring& text);
