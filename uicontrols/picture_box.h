#pragma once
// The windowless picture: a still or animated picture at its natural
// size, centred or stretched, with optional fill and border, drawn grey or
// faded while disabled. An animation advances only from its own paint:
// each paint schedules the next one after the frame's delay.

#include <filesystem>
#include <vector>

#include "control_base.h"
#include "skin_images.h"

namespace ui {

class CTalvorPictureBox : public CTalvorWindowlessControl {
public:
    CTalvorPictureBox();
    ~CTalvorPictureBox() override;
    void CopyFrom(const CTalvorControlBase& source) override;
    void Paint(CTalvorPaintArgs& args) override;

    // Stores a clone of the picture (nothing for null) as a still.
    void SetImage(const plat::Image* picture);
    // The skin table's picture of an id; nothing when it has none.
    void SetImage(const std::wstring& skinId) { SetImage(FindSkinImage(skinId)); }
    // Every frame of an animated file (GIF), or a still picture.
    bool LoadImageFile(const std::filesystem::path& file);
    // The centred rectangle of the picture; false when it does not fit.
    bool GetCentredRect(plat::Rect& out) const;
    // Advances the frame and returns the new frame's delay in ms.
    int NextFrame();

    plat::Color borderColor = 0xFFFFFF;
    plat::Color fillColor = 0xFFFFFF;
    int border = 0;
    int fill = 0;
    int stretch = 0;
    int grayWhenDisabled = 1;
    int centre = 0;
    int disabledStyle = 1;  // 1 grey scale, 2 faded to 0.35, other: nothing
    Picture picture;        // the active frame
    struct FrameInfo {
        int delayMs;
        plat::Image image;
    };
    std::vector<FrameInfo> frames;
    unsigned currentFrame = 0;

private:
    void LoadFrames(std::vector<FrameInfo> loaded);
    void OnFrameTimer();
};

}  // namespace ui
