/*
 * Copies the back buffer into tightly packed RGB rows, top row first, and encodes rows of that
 * layout as a PNG that reaches the disk only once it is complete in memory.
 */
#include "render/Screenshot.h"

#include <algorithm>

#include <stb_image_write.h>

#include "engine/Files.h"
#include "render/Gl.h"

namespace vx::render {

std::vector<unsigned char> ReadViewPixels(const Viewport& vp) {
    const auto w = static_cast<std::size_t>(vp.width), h = static_cast<std::size_t>(vp.height);
    std::vector<unsigned char> bottomUp(w * h * 3), rows(w * h * 3);
    // GL pads rows to four bytes by default: a view 5 pixels wide has 15-byte rows that would be
    // stored 16 apart, running past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(vp.x, vp.y, vp.width, vp.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL delivers the bottom row first; with h = 3, output row 0 comes from row 2.
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(bottomUp.data() + (h - 1 - y) * w * 3, w * 3, rows.data() + y * w * 3);
    return rows;
}

bool WritePng(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height, std::string* error) {
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        if (error) *error = "no picture to write";
        return false;
    }
    std::string bytes;
    auto append = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &bytes, width, height, 3, rgb.data(), width * 3) || bytes.empty()) {
        if (error) *error = "the PNG encoder failed";
        return false;
    }
    return engine::Files::WriteAtomic(path, bytes, error);
}

}  // namespace vx::render
