#pragma once
// Objects a chat rich edit embeds in its text, and how each is written into
// the message markup.

#include <string>

class CMessageObject {
public:
    virtual ~CMessageObject() = default;
    virtual std::wstring GetObjectId() const = 0;
    // True for pictures the sender uploads before the message goes out.
    virtual bool IsUploadObject() const = 0;
    virtual std::wstring ToMarkup() const = 0;
};

// A picture sent unchanged, named relative to the client's temporary folder.
class CDirectSendImage : public CMessageObject {
public:
    explicit CDirectSendImage(std::wstring fileName) : m_fileName(std::move(fileName)) {}
    std::wstring GetObjectId() const override { return m_fileName; }
    bool IsUploadObject() const override { return true; }
    // <OBJECT TYPE="IMG" ID="name">[图片]</OBJECT>, the id escaped.
    std::wstring ToMarkup() const override;

private:
    std::wstring m_fileName;
};
