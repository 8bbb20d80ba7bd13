// Listener identity: what makes two independently built Callbacks the same listener.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Callback.h"

using namespace VexScripts::Events;

namespace {
// The methods are empty because the identity cases only compare listeners and never call them.
struct Receiver {
    void A(int) {}
    void B(int) {}
    void Const(int) const {}
};
struct Base {
    virtual ~Base() = default;
    // Counts in the object itself, so a call made through a wrongly adjusted pointer would not
    // show up in hits.
    void On(int) { ++hits; }
    int hits = 0;
};
struct Other {
    virtual ~Other() = default;
    int pad = 0;
};
// Base sits at a non-zero offset, so a Base* and a Derived* to one object differ as addresses.
struct Derived : Other, Base {};
void FreeA(int) {}
void FreeB(int) {}
}  // namespace

TEST(CallbackTest, IdentityIsTheObjectAndTheMethod) {
    Receiver r1, r2;
    // Both keys hold 0, so only their addresses can tell them apart.
    int key1 = 0, key2 = 0;
    struct Case {
        const char* what;
        Callback<int> a, b;
        bool equal;
    };
    // A lambda has no comparable identity, so its key stands in for it: two different lambdas
    // under key1 are equal. The last row shares the address of r1 but still differs, since a keyed
    // lambda is not the method A.
    const Case cases[] = {
        {"same object, same method", {&r1, &Receiver::A}, {&r1, &Receiver::A}, true},
        {"other object", {&r1, &Receiver::A}, {&r2, &Receiver::A}, false},
        {"other method", {&r1, &Receiver::A}, {&r1, &Receiver::B}, false},
        {"const method", {&r1, &Receiver::Const}, {&r1, &Receiver::Const}, true},
        {"bound at compile time", Callback<int>::Of<&Receiver::A>(&r1), {&r1, &Receiver::A}, true},
        {"free function", Callback<int>(&FreeA), Callback<int>(&FreeA), true},
        {"other free function", Callback<int>(&FreeA), Callback<int>(&FreeB), false},
        {"same key, other lambda", {&key1, [](int) {}}, {&key1, [](int) {}}, true},
        {"other key", {&key1, [](int) {}}, {&key2, [](int) {}}, false},
        {"key equal to a receiver", {&r1, [](int) {}}, {&r1, &Receiver::A}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.what;
}

TEST(CallbackTest, AnObjectIsOneReceiverThroughEveryBase) {
    Derived d;
    Base* asBase = &d;
    // If both addresses were equal, the comparison below would prove nothing.
    ASSERT_NE(static_cast<void*>(asBase), static_cast<void*>(&d));
    Callback<int> viaBase(asBase, &Base::On);
    Callback<int> viaDerived(&d, &Base::On);
    EXPECT_TRUE(viaBase == viaDerived);
    viaBase(1);
    viaDerived(1);
    EXPECT_EQ(d.hits, 2);
}

TEST(CallbackTest, CopiesCallTheSameFunctor) {
    int key = 0;
    auto counter = std::make_shared<int>(0);
    std::string big(64, 'x');  // too large to be held inline
    // The lambda copies the shared_ptr, so the count lives outside the functor and both calls
    // raise one int from 0 to 2.
    Callback<> cb(&key, [counter, big] { ++*counter; });
    Callback<> copy = cb;
    cb();
    copy();
    EXPECT_EQ(*counter, 2);
    EXPECT_TRUE(cb == copy);
    // With nothing bound, a Callback converts to false.
    EXPECT_FALSE(Callback<>());
}
