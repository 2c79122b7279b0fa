// The file transporter against the local web services: uploads carry the
// sign-in cookie, downloads land where they should, refusals give their
// texts, and completions come on the UI thread.
#include "net/file_transporter.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/app_options.h"
#include "http_server.h"
#include "im_web_routes.h"
#include "net/cookie_manager.h"
#include "purple_session.h"
#include "temp_folder.h"
#include "text/text.h"

namespace imtest {
namespace {

namespace fs = std::filesystem;

// Fixture with a local web server and the real option table and cookie store. The addresses and
// the cookies live in process-wide objects, so TearDown has to undo them for the next test.
class FileTransporter : public ::testing::Test {
protected:
    void SetUp() override {
        routes_.install(server_);
        ASSERT_TRUE(server_.start());
        // The port is known only once the server runs, so the base address and the options made
        // from it come after start().
        base_ = "http://127.0.0.1:" + std::to_string(server_.port());
        auto& options = GetAppOptionTable()->entries;
        options[L"FileUploadURL"] = plat::text::fromUtf8(base_ + testkit::ImWebRoutes::kUpload);
        options[L"FileDownloadPath"] = plat::text::fromUtf8(base_ + testkit::ImWebRoutes::kFiles);
        // This address already has a query, so a post has to append its own parameter to "from=im"
        // and not start a second query.
        options[L"PostWeiboURL"] = plat::text::fromUtf8(base_ + testkit::ImWebRoutes::kWeibo + "?from=im");
        GetCookieManager().SetCookies("LS1", "SN1");
    }
    void TearDown() override {
        // The callbacks made by record() hold a pointer to this fixture, so the transporter is
        // stopped and the queue emptied here, while the members they write to still exist.
        transporter_.Shutdown();
        // Completions still queued belong to this test only.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        GetCookieManager().SetCookieLine("");
        FreeAppOptionTable(GetAppOptionTable());
    }

    // Makes a completion that stores its result and context at the same index of two lists. A test
    // therefore waits for results_ to reach a size and then reads both.
    utils::TransferCompletion record() {
        return [this](const utils::THttpResponseResult& result, const std::wstring& context) {
            EXPECT_EQ(std::this_thread::get_id(), uiThread_);
            results_.push_back(result);
            contexts_.push_back(context);
        };
    }

    // A file that cannot be opened reads as an empty string, so a missing download shows up as a
    // plain mismatch.
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testkit::HttpServer server_;
    testkit::ImWebRoutes routes_;
    std::string base_;
    TempFolder folder_;
    utils::CFileTransporterImpl transporter_;
    std::vector<utils::THttpResponseResult> results_;
    std::vector<std::wstring> contexts_;
    // Taken when the fixture is constructed, on the thread that later runs the main loop; record()
    // compares each completion's thread with it.
    std::thread::id uiThread_ = std::this_thread::get_id();
};

TEST_F(FileTransporter, UploadSendsTheFileWithTheSignInCookie) {
    const fs::path picture = folder_.write("face.png", "PNGDATA");
    std::wstring error;
    ASSERT_TRUE(transporter_.Upload(picture, L"ctx-1", record(), &error));
    // The same file again while the first upload runs.
    EXPECT_FALSE(transporter_.Upload(picture, L"ctx-2", record(), &error));
    EXPECT_EQ(error, L"已经再上传相同的文件");
    ASSERT_TRUE(pumpUntil([&] { return !results_.empty(); }));
    EXPECT_EQ(results_[0].errorCode, 0);
    // The reply names the file and its size: "PNGDATA" is 7 bytes.
    EXPECT_EQ(results_[0].body, L"OK face.png 7");
    EXPECT_EQ(contexts_[0], L"ctx-1");
    const auto requests = routes_.requests();
    // One request for two calls: the refused second upload did not reach the server.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].cookie, "LoginStateCookie=LS1; SnapCookie=SN1;");
    // Done: the same file may go again.
    EXPECT_TRUE(transporter_.Upload(picture, L"ctx-3", record(), &error));
    // Two results after three calls, so the refused "ctx-2" call did not invoke its completion.
    ASSERT_TRUE(pumpUntil([&] { return results_.size() == 2; }));
}

TEST_F(FileTransporter, RefusalsGiveTheirTexts) {
    const fs::path png = folder_.write("a.png", "x");
    const fs::path gif = folder_.write("a.gif", "x");
    std::wstring error;
    // Zero means refused and a non-zero value means the transfer started. Here the address is
    // empty.
    EXPECT_EQ(transporter_.UploadToUrl("", png, error, record()), 0);
    EXPECT_EQ(error, L"参数错误");
    EXPECT_EQ(transporter_.UploadToUrl(base_ + "/im/upload", gif, error, record()), 0);
    EXPECT_EQ(error, L"参数错误");
    // Without a completion the upload is refused too, as nobody would learn its result.
    EXPECT_EQ(transporter_.UploadToUrl(base_ + "/im/upload", png, error, {}), 0);
    ASSERT_NE(transporter_.UploadToUrl(base_ + "/im/upload", png, error, record()), 0);
    // A different file, but the same address as the upload started just above: this call tells
    // running uploads apart by their target, whereas Upload refuses the same file.
    EXPECT_EQ(transporter_.UploadToUrl(base_ + "/im/upload", folder_.write("b.jpg", "y"), error, record()), 0);
    EXPECT_EQ(error, L"已经再上传相同目的URL的文件");
    EXPECT_FALSE(transporter_.Upload(folder_.path() / "missing.png", L"", record(), &error));
    EXPECT_EQ(error, L"参数错误");

    // A local name with a path in it is refused, so a download cannot leave its folder.
    EXPECT_FALSE(transporter_.Download(base_ + "/im/files/x", L"../escape", L"", record(), &error));
    EXPECT_EQ(error, L"参数错误");
    EXPECT_EQ(transporter_.DownloadStoredFile({}, L"../../etc", record()), 0);
    // One letter is too short: the first two letters of a stored name choose its folder on the
    // server, as "ABCDEF.png" is fetched from "ab/abcdef.png".
    EXPECT_EQ(transporter_.DownloadStoredFile({}, L"a", record()), 0);

    EXPECT_FALSE(transporter_.PostToWeibo(L"", {}, L"room", error));
    EXPECT_EQ(error, L"微博内容不能为空");
    EXPECT_FALSE(transporter_.PostToWeibo(L"text", folder_.write("a.exe", "x"), L"room", error));
    EXPECT_EQ(error, L"不支持的文件格式");
    // An empty cookie line stands for nobody signed in; the text and the address are fine, so the
    // cookie is the one reason left to refuse.
    GetCookieManager().SetCookieLine("");
    EXPECT_FALSE(transporter_.PostToWeibo(L"text", {}, L"room", error));
    EXPECT_EQ(error, L"获取社区Cookie失败");

    // Emptied last, because the refusals above need valid addresses to get as far as the check
    // they are about.
    GetAppOptionTable()->entries.clear();
    EXPECT_FALSE(transporter_.Upload(png, L"", record(), &error));
    EXPECT_EQ(error, L"配置错误，上传文件地址为空");
    EXPECT_FALSE(transporter_.PostToWeibo(L"text", {}, L"room", error));
    EXPECT_EQ(error, L"配置错误，上传微博地址为空");
    EXPECT_EQ(transporter_.DownloadStoredFile({}, L"abcd.png", record()), 0);
    // Of all the calls above one upload was accepted, and it accounts for the single completion.
    ASSERT_TRUE(pumpUntil([&] { return results_.size() == 1; }));
}

TEST_F(FileTransporter, StoredAndNamedDownloadsLandInTheirFolders) {
    routes_.addFile("ab/abcdef.png", "PICTURE");
    routes_.addFile("named.bin", "NAMED");
    const fs::path target = folder_.path() / "pictures";
    // 1 means started and -1 means the same stored file is already on its way; 0, seen in the
    // refusals test, means refused.
    ASSERT_EQ(transporter_.DownloadStoredFile(target, L"ABCDEF.png", record()), 1);
    EXPECT_EQ(transporter_.DownloadStoredFile(target, L"ABCDEF.png", record()), -1);
    ASSERT_TRUE(pumpUntil([&] { return results_.size() == 1; }));
    EXPECT_EQ(results_[0].errorCode, 0);
    // The local file keeps the spelling it was asked for, while the address uses lower case and
    // puts the first two letters in front as a folder.
    EXPECT_EQ(read(target / "ABCDEF.png"), "PICTURE");
    EXPECT_EQ(routes_.requests().back().path, "/im/files/ab/abcdef.png");

    std::wstring error;
    ASSERT_TRUE(transporter_.Download(base_ + "/im/files/named.bin", L"保存.bin", L"ctx", record(), &error));
    // Another local name does not help: named downloads are told apart by their address.
    EXPECT_FALSE(transporter_.Download(base_ + "/im/files/named.bin", L"other.bin", L"", record(), &error));
    EXPECT_EQ(error, L"已经再下载相同URL的文件");
    ASSERT_TRUE(pumpUntil([&] { return results_.size() == 2; }));
    EXPECT_EQ(read(utils::CFileTransporterImpl::DownloadsFolder() / "保存.bin"), "NAMED");

    // A missing file fails and leaves nothing behind.
    ASSERT_TRUE(transporter_.Download(base_ + "/im/files/none", L"none.bin", L"", record(), &error));
    ASSERT_TRUE(pumpUntil([&] { return results_.size() == 3; }));
    EXPECT_NE(results_[2].errorCode, 0);
    EXPECT_EQ(results_[2].status, 404);
    EXPECT_FALSE(fs::exists(utils::CFileTransporterImpl::DownloadsFolder() / "none.bin"));
    EXPECT_FALSE(fs::exists(utils::CFileTransporterImpl::DownloadsFolder() / "none.bin.part"));
}

TEST_F(FileTransporter, MicroBlogPostCarriesTextPictureAndEncodedChatName) {
    std::wstring error;
    // The extension counts without regard to case, as "p.JPEG" passes. The chat name holds "&" and
    // "=", which would split the query if they were not encoded.
    ASSERT_TRUE(transporter_.PostToWeibo(L"今天 & 明天", folder_.write("p.JPEG", "JJ"), L"房间 1&x=2", error, record()));
    ASSERT_TRUE(pumpUntil([&] { return results_.size() == 1; }));
    const auto request = routes_.requests().back();
    EXPECT_EQ(request.query.at("from"), "im");
    EXPECT_EQ(request.query.at("chatname"), "房间 1&x=2");
    // "&x=2" stayed part of the chat name and did not become a parameter of its own.
    EXPECT_EQ(request.query.count("x"), 0u);
    EXPECT_EQ(request.fields.at("content"), "今天 & 明天");
    EXPECT_EQ(request.fields.at("pic"), "JJ");
    EXPECT_EQ(request.fileNames.at("pic"), "p.JPEG");
    EXPECT_EQ(request.cookie, "LoginStateCookie=LS1; SnapCookie=SN1;");
}

}  // namespace
}  // namespace imtest
