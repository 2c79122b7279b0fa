#pragma once
// Shared helpers of the page tests: the application object, a content that
// records what reaches it, and a fixture with a page on a hidden host window.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content_factory.h"
#include "qvcontent.h"
#include "qvnodepanel.h"
#include "ui/application.h"
#include "ui/window.h"

namespace paneltest {

// Created on first use, kept until the process ends.
plat::Application& app();

// Every probe writes "<name>:<event>" lines here, in the order they happen.
std::vector<std::string>& journal();

// A content that records its messages and keeps a name, a colour and a few
// switches in the layout ("Probe" element: "Name", "Color").
class ProbeContent : public QvContent {
public:
    DECLARE_QV_CONTENT(ProbeContent)

    explicit ProbeContent(std::string probeName = "probe", int type = 0);

    void Serialize(QvSerialize& archive) override;
    void SaveToMemory(QvSerialize& archive) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return canActive; }
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedHeight() override { return fixedHeight; }
    int GetFixedWidth() override { return fixedWidth; }
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int code) override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    const std::string& Name() const { return name; }
    int Fetches() const { return fetches; }
    int Enabled() const { return enabled; }
    bool PaintCached() const { return paintCached; }
    const plat::Image& Cache() const { return paintBitmap; }

    std::string name;
    plat::Color color = 0x808080;
    int fixedHeight = 0;
    int fixedWidth = 0;
    bool canActive = true;
    int fetches = 0;
    std::vector<link_message_info> received;
};

// A registered runtime class that is not a content: layouts naming it must
// never create it.
class ForeignObject : public plat::Object {
public:
    static const plat::RuntimeClass classInfo;
    const plat::RuntimeClass& runtimeClass() const override { return classInfo; }
    ForeignObject() { ++constructed; }
    static int constructed;
};

// A page on a hidden 800 x 600 host window, in operate mode.
class PageTest : public ::testing::Test {
protected:
    PageTest();
    ~PageTest() override;

    // The probe now in the leaf at this position.
    ProbeContent* probe(int leaf) const;
    // Fills every leaf with a probe named p0, p1, ... in leaf order.
    void fillWithProbes();
    WINDOWS_MSG at(int x, int y) const { return WINDOWS_MSG{0, x, y, 0, 0, 0}; }
    void click(int x, int y) {
        panel->DealStandardMessage(45001, at(x, y));
        panel->DealStandardMessage(45002, at(x, y));
    }

    plat::Window host;
    std::unique_ptr<QvNodePanel> panel;
};

}  // namespace paneltest
