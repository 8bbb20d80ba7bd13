/*
 * Turns asset names into shared templates and data assets, backed by one static cache. Both
 * loaders take the same path: cache lookup, name check, file check, parse, content check, and only
 * then the insert into the cache. A failed load therefore leaves nothing behind, and the next call
 * tries the file again.
 */
#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/Log.h"
#include "engine/SceneLoader.h"

namespace vx::engine {

namespace {
struct Cache {
    std::string dir = VX_ASSETS_DIR;
    std::map<std::string, std::shared_ptr<const Template>> templates;
    std::map<std::string, std::shared_ptr<DataAsset>> assets;
};
// Built on the first call, so code that runs during static initialization can already use it.
Cache& C() {
    static Cache c;
    return c;
}

bool SafeName(const std::string& name) {
    // Names are relative paths inside the assets folder: no way out of it.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    std::filesystem::path p(name);
    // Compares whole path parts: "a..b" passes, "a/../b" is refused.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

bool ReadJsonFile(const std::string& path, Json& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        out = Json::parse(ss.str());
        return true;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}
}  // namespace

const std::string& Resources::AssetsDir() { return C().dir; }
// Clears the cache as well, because a cached name would otherwise keep returning content from the
// previous folder.
void Resources::SetAssetsDir(std::string dir) {
    C().dir = std::move(dir);
    Clear();
}

std::string Resources::ScenePath(const std::string& sceneName) {
    return AssetsDir() + "/scenes/" + sceneName + ".json";
}

// True means only that the file is there; LoadTemplate can still fail on its content.
bool Resources::TemplateExists(const std::string& name) {
    return SafeName(name) && std::filesystem::exists(AssetsDir() + "/templates/" + name + ".json");
}

std::shared_ptr<const Template> Resources::LoadTemplate(const std::string& name) {
    auto& c = C();
    if (auto it = c.templates.find(name); it != c.templates.end()) return it->second;
    if (!SafeName(name)) {
        Debug::LogError("template name '" + name + "' is not a plain asset name");
        return nullptr;
    }
    const std::string path = AssetsDir() + "/templates/" + name + ".json";
    // A missing file returns nullptr without a log entry, unlike the failures around it.
    if (!std::filesystem::exists(path)) return nullptr;
    Json doc;
    std::string error;
    if (!ReadJsonFile(path, doc, error)) {
        Debug::LogError("template '" + name + "': " + error);
        return nullptr;
    }
    try {
        // Checks only that the root is a JSON object. Bad components or fields show up when the
        // template is built.
        SceneLoader::CheckShape(doc, false);
    } catch (const LoadError& e) {
        Debug::LogError(path + ": " + e.what());
        return nullptr;
    }
    auto t = std::make_shared<const Template>(name, std::move(doc), path);
    c.templates[name] = t;
    return t;
}

std::shared_ptr<DataAsset> Resources::LoadAsset(const std::string& name, const TypeInfo& type) {
    auto& c = C();
    // A cached asset still has to match the requested type, since Load<T> casts the result without
    // a check of its own. Asking for a base type of the cached asset succeeds.
    if (auto it = c.assets.find(name); it != c.assets.end()) {
        if (!it->second->GetType().IsA(type)) {
            Debug::LogError("data asset '" + name + "' is a " + it->second->GetType().name + ", not a " + type.name);
            return nullptr;
        }
        return it->second;
    }
    if (!SafeName(name)) {
        Debug::LogError("data asset name '" + name + "' is not a plain asset name");
        return nullptr;
    }
    const std::string path = AssetsDir() + "/data/" + name + ".json";
    if (!std::filesystem::exists(path)) return nullptr;
    Json doc;
    std::string error;
    if (!ReadJsonFile(path, doc, error)) {
        Debug::LogError("data asset '" + name + "': " + error);
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
        Debug::LogError(path + ": a data asset needs a \"type\"");
        return nullptr;
    }
    const TypeInfo* actual = TypeRegistry::Find(doc["type"].get<std::string>());
    // The type must have a create function, called below, and derive from DataAsset, or the
    // static_cast below would be invalid.
    if (!actual || !actual->create || !actual->IsA(DataAsset::StaticType())) {
        Debug::LogError(path + ": unknown data asset type '" + doc["type"].get<std::string>() + "'");
        return nullptr;
    }
    if (!actual->IsA(type)) {
        Debug::LogError(path + ": is a " + actual->name + ", not a " + type.name);
        return nullptr;
    }
    std::shared_ptr<DataAsset> asset(static_cast<DataAsset*>(actual->create()));
    asset->SetName(name);
    try {
        // Looks for unknown keys before any field is read, so a misspelled key rejects the whole
        // asset.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "type" && !actual->FindField(it.key()))
                throw LoadError("field '" + it.key() + "': " + actual->name + " has no such field");
        ReadFields(*actual, static_cast<Object*>(asset.get()), doc, NoObjectsLoadContext());
    } catch (const LoadError& e) {
        Debug::LogError(path + ": " + e.what());
        return nullptr;
    }
    // Cached before OnEnable, so an OnEnable that loads the same name gets this instance instead
    // of starting a second load.
    c.assets[name] = asset;
    asset->OnEnable();
    return asset;
}

std::vector<std::string> Resources::ListAssets(const std::string& folder) {
    std::vector<std::string> out;
    const std::filesystem::path base = AssetsDir() + "/data";
    const std::filesystem::path dir = folder.empty() ? base : base / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (e.path().extension() != ".json") continue;
        auto rel = std::filesystem::relative(e.path(), base, ec);
        // Names are relative to assets/data, not to the folder searched, and use forward slashes,
        // so they can go straight to LoadAsset: folder "Subscription" yields
        // "Subscription/Settings".
        std::string n = rel.replace_extension().generic_string();
        out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces an entry of the same name and takes precedence over a file, as LoadAsset looks in the
// cache first. The asset must not be null, and OnEnable is not called here.
void Resources::Add(const std::string& name, std::shared_ptr<DataAsset> asset) {
    asset->SetName(name);
    C().assets[name] = std::move(asset);
}

// Drops only the cache's own references: assets held elsewhere live on, and a later load creates a
// separate instance.
void Resources::Clear() {
    C().templates.clear();
    C().assets.clear();
}

}  // namespace vx::engine
