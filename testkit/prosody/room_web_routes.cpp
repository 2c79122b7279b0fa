#include "room_web_routes.h"

#include "http_server.h"

namespace testkit {

namespace {

struct RoomWebPage {
    const char* path;
    const char* title;
    const char* body;
};

constexpr RoomWebPage kRoomWebPages[] = {
    {RoomWebRoutes::kStockShare, "自选股分享",
     "<h1>自选股分享</h1><table><tr><th>代码</th><th>名称</th><th>最新</th></tr>"
     "<tr><td>600000</td><td>浦发银行</td><td class=up>8.21</td></tr>"
     "<tr><td>000001</td><td>平安银行</td><td class=down>11.37</td></tr>"
     "<tr><td>600519</td><td>贵州茅台</td><td class=up>1688.00</td></tr></table>"
     "<p><button>分享给好友</button></p>"},
    {RoomWebRoutes::kTeleCast, "聊天预告",
     "<h1>聊天预告</h1><p>主题：<input value='今日盘面回顾'></p>"
     "<p>时间：<input value='2026-12-14 20:00'></p><p><button>提交申请</button></p>"},
};

std::string roomWebPageHtml(const RoomWebPage& page) {
    return std::string("<!DOCTYPE html><html><head><meta charset='utf-8'><title>") + page.title +
           "</title><style>body{margin:0;padding:12px;background:#14283c;color:#dce4f5;"
           "font:13px sans-serif}h1{font-size:15px;color:#ffcc66}table{border-collapse:collapse;width:100%}"
           "td,th{border-bottom:1px solid #2c4866;padding:4px 6px;text-align:left}.up{color:#ff4040}"
           ".down{color:#30c030}input{background:#0c1a2a;color:#dce4f5;border:1px solid #3c5a7a}"
           "button{background:#2c5a8c;color:#fff;border:0;padding:4px 12px}</style></head><body>" +
           page.body + "</body></html>";
}

}  // namespace

void RoomWebRoutes::addRoutes(HttpServer& server) {
    for (const RoomWebPage& page : kRoomWebPages) {
        server.route("GET", page.path, [this, &page](const HttpRequest&) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++requests_[page.path];
            }
            HttpResponse response;
            response.headers["Content-Type"] = "text/html; charset=utf-8";
            response.body = roomWebPageHtml(page);
            return response;
        });
    }
}

int RoomWebRoutes::requests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

}  // namespace testkit
