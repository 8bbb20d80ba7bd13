#pragma once
// Template: an object hierarchy kept as data (assets/templates/<name>.json) and copied into
// the scene by World::Instantiate. Its JSON is parsed and checked once, when it is loaded.

#include <string>

#include "engine/FieldCodec.h"
#include "engine/Object.h"

namespace vx::engine {

class Template : public Object {
    VX_TYPE(Template, void)
public:
    Template(std::string name, Json root, std::string file)
        : root_(std::move(root)), file_(std::move(file)) {
        SetName(std::move(name));
    }
    Template() = default;
    const Json& Root() const { return root_; }
    const std::string& File() const { return file_; }

private:
    Json root_;
    std::string file_;
};

}  // namespace vx::engine
