#pragma once
// A test component that copies every contact and trigger callback it receives, so a test can
// check counts, order and the record's contents after the pointers in it are gone.

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace vx::test {

class ContactLog : public engine::Component {
    VX_TYPE(ContactLog, engine::Component)
public:
    struct Entry {
        std::string what;       // CollisionEnter, CollisionExit, TriggerEnter, TriggerExit
        std::string other;      // the other object's name (for collisions: the body's object)
        std::string otherCollider;  // name of the other collider's object
        std::string thisCollider;   // first contact's receiving collider's object, if any
        engine::Vector3 normal{0};  // first contact's
        engine::Vector3 relativeVelocity{0};
        engine::Vector3 impulse{0};
        int contacts = 0;
        bool hasBody = false;
    };
    std::vector<Entry> entries;

    void OnCollisionEnter(const engine::Collision& c) override { Add("CollisionEnter", c); }
    void OnCollisionExit(const engine::Collision& c) override { Add("CollisionExit", c); }
    void OnTriggerEnter(engine::Collider& c) override { entries.push_back({"TriggerEnter", c.GetName(), c.GetName()}); }
    void OnTriggerExit(engine::Collider& c) override { entries.push_back({"TriggerExit", c.GetName(), c.GetName()}); }

    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : entries) n += e.what == what ? 1 : 0;
        return n;
    }
    std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.what);
        return out;
    }

private:
    void Add(const char* what, const engine::Collision& c) {
        Entry e;
        e.what = what;
        e.other = c.gameObject->GetName();
        e.otherCollider = c.collider->GetName();
        e.relativeVelocity = c.relativeVelocity;
        e.impulse = c.impulse;
        e.contacts = c.contactCount();
        e.hasBody = c.rigidbody != nullptr;
        if (!c.contacts.empty()) {
            e.normal = c.contacts[0].normal;
            e.thisCollider = c.contacts[0].thisCollider->GetName();
        }
        entries.push_back(e);
    }
};

}  // namespace vx::test
