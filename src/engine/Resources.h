#pragma once
// Resources: templates and data assets by name, from the assets folder. Each is read and
// checked once and then shared. A name is a path below assets/templates or assets/data
// without ".json" ("GameHandler", "Subscription/Settings").

#include <memory>
#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/Template.h"

namespace vx::engine {

class Resources {
public:
    // The folder holding scenes/, templates/ and data/.
    static const std::string& AssetsDir();
    static void SetAssetsDir(std::string dir);

    // nullptr when there is no such template or it cannot be read (the error is logged).
    static std::shared_ptr<const Template> LoadTemplate(const std::string& name);
    static bool TemplateExists(const std::string& name);
    // nullptr when missing, unreadable or of another type (logged).
    static std::shared_ptr<DataAsset> LoadAsset(const std::string& name, const TypeInfo& type);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& name) {
        return std::static_pointer_cast<T>(LoadAsset(name, T::StaticType()));
    }
    // Every data asset of a type below a folder of assets/data ("" = all), sorted by name.
    static std::vector<std::string> ListAssets(const std::string& folder);
    // Registers an asset made in code under a name (tests, defaults).
    static void Add(const std::string& name, std::shared_ptr<DataAsset> asset);
    // Forgets loaded assets and templates (tests).
    static void Clear();
    static std::string ScenePath(const std::string& sceneName);
};

}  // namespace vx::engine
