// The single-stock panel's readers. The first byte picks the reader, the
// rest is the input:
//  0: a form file, loaded, turned into the grid, laid out at a few sizes
//     and hit-tested;
//  1: a title link's pop_url (UTF-8), split into address and size with a
//     goods code put in.
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "single_stock_content.h"
#include "single_stock_lable.h"
#include "single_stock_view.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1) {
        const SglPopup popup = sgl_PopupOf(plat::text::fromUtf8(bytes), L"60&0 00");
        sgl_IsWebAddress(popup.url);
        return 0;
    }
    const auto folder = fuzz::processHome() / "sglform_files";
    std::filesystem::create_directories(folder);
    const auto file = folder / "form.dat";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    CSingleStock_Lable form;
    form.set_FileName("PanKou_5.dat");
    form.load_Form(file);
    form.get_FormWidth();
    form.get_FormHeight();
    CSingleStock_View view(&form, nullptr);
    view.reload_Label();
    for (const plat::Rect r : {plat::Rect{0, 0, 300, 212}, plat::Rect{0, 0, 40, 10}, plat::Rect{0, 0, 0, 0}}) {
        view.set_DrawRect(r);
        view.update_Layout();
        view.update_Data();
        for (const plat::Point p : {plat::Point{5, 5}, plat::Point{150, 100}, plat::Point{299, 211}}) {
            plat::Rect cell;
            int title = 0;
            view.hit_Test(p, &cell, &title);
        }
    }
    return 0;
}
