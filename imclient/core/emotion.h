#pragma once
// One emotion (smiley): a face of the system or the stock emotion file, or a
// pattern found in a text.

#include <string>

#include "core/message_object.h"

namespace ui {

enum EmotionKind : int { EMOTION_SYSTEM = 0, EMOTION_STOCK = 2 };

class CEmotion : public CMessageObject {
public:
    CEmotion(std::wstring pattern, std::wstring description)
        : m_pattern(std::move(pattern)), m_description(std::move(description)) {}

    std::wstring GetObjectId() const override { return m_key; }
    bool IsUploadObject() const override { return false; }
    // The pattern, escaped: the receiver turns it back into the face.
    std::wstring ToMarkup() const override;
    virtual int GetKind() const = 0;
    virtual std::wstring GetName() const { return m_name; }

    const std::wstring& GetPattern() const { return m_pattern; }
    const std::wstring& GetDescription() const { return m_description; }
    const std::wstring& GetKey() const { return m_key; }
    int GetVisible() const { return m_visible; }

protected:
    std::wstring m_pattern;
    std::wstring m_description;
    std::wstring m_key;
    std::wstring m_name;  // names the picture files
    int m_visible = 1;    // the emotion panel lists only visible emotions
};

class CSystemEmotion : public CEmotion {
public:
    CSystemEmotion(std::wstring pattern, std::wstring name, std::wstring description);
    int GetKind() const override { return EMOTION_SYSTEM; }
};

class CStockEmotion : public CEmotion {
public:
    CStockEmotion(std::wstring pattern, std::wstring name, std::wstring description);
    int GetKind() const override { return EMOTION_STOCK; }
};

}  // namespace ui
