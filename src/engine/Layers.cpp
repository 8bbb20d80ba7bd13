/*
 * Keeps one table of 32 names, indexed by layer number, that lookups, masks and the loader share
 * through Names(). Masks set one bit per layer found. LoadFromAssets writes over the built-in
 * names, so masks built from names should be made after it has run.
 */
#include "engine/Layers.h"

#include <array>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace vx::engine::Layers {

namespace {
std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
}  // namespace

int NameToLayer(const std::string& name) {
    auto& n = Names();
    // Unnamed slots hold "", so without the empty check an empty name would match slot 3. With
    // duplicate names the lowest layer wins.
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && n[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return Names()[static_cast<std::size_t>(layer)];
}

// With the built-in names, "Water" and "UI" give (1 << 4) | (1 << 5) = 48.
std::uint32_t GetMask(std::initializer_list<const char*> names) {
    std::uint32_t m = 0;
    for (const char* n : names) {
        const int l = NameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

void SetName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) Names()[static_cast<std::size_t>(layer)] = name;
}

void LoadFromAssets() {
    const std::string path = Resources::AssetsDir() + "/layers.json";
    std::ifstream in(path);
    if (!in) return;
    try {
        const auto j = nlohmann::json::parse(in);
        // An entry out of range is skipped, but a key that is not a number makes stoi throw, which
        // ends the loop; names set before it stay.
        for (auto it = j.at("layers").begin(); it != j.at("layers").end(); ++it) {
            const int l = std::stoi(it.key());
            if (l < 0 || l > 31 || !it.value().is_string()) {
                Debug::LogError(path + ": layer entry '" + it.key() + "' is not a layer 0-31 with a name");
                continue;
            }
            SetName(l, it.value().get<std::string>());
        }
    } catch (const std::exception& e) {
        Debug::LogError(path + ": cannot read layer names: " + e.what());
    }
}

}  // namespace vx::engine::Layers
