/*
 * Checks a list of observer pointers that may change while it is being walked. The callbacks given
 * to forEach() add, remove, clear, throw or destroy the list, and the tests compare the ids called
 * with what is left. A removed observer is not called later in that walk, and an added one waits
 * for the next. The observers are locals of the tests and have to outlive their use by the list.
 */
#include "platform/core/ObserverList.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Observer {
    int id;
};

// Four observers; while the walk calls `actor`, it removes `removed` (-1: clears the list).
struct RemovalCase {
    const char* label;
    int actor;
    int removed;
    // Ids in the order of the calls; left holds those still in the list afterwards, in list order.
    std::vector<int> called;
    std::vector<int> left;
};

class RemovalDuringWalk : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalDuringWalk, SkipsWhatWasRemovedAndKeepsTheRest)
{
    const RemovalCase& c = GetParam();
    std::array<Observer, 4> obs{{{0}, {1}, {2}, {3}}};
    ObserverList<Observer> list;
    for (Observer& o : obs)
        list.add(&o);
    std::vector<int> called;
    EXPECT_TRUE(list.forEach([&](Observer* o) {
        called.push_back(o->id);
        if (o->id != c.actor)
            return;
        if (c.removed < 0)
            list.clear();
        else
            list.remove(&obs[size_t(c.removed)]);
    }));
    EXPECT_EQ(called, c.called);
    std::vector<int> left;
    for (Observer* o : list.items())
        left.push_back(o->id);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(list.size(), int(c.left.size()));
}

// In "earlier", observer 2 removes 0, which was already called: all four ids are called and none
// is skipped by a shift. In "later", observer 0 removes 2 before its turn, so 0, 1 and 3 are
// called. The labels become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalDuringWalk,
    ::testing::Values(RemovalCase{"later", 0, 2, {0, 1, 3}, {0, 1, 3}},
                      RemovalCase{"next", 1, 2, {0, 1, 3}, {0, 1, 3}},
                      RemovalCase{"earlier", 2, 0, {0, 1, 2, 3}, {1, 2, 3}},
                      RemovalCase{"itself", 1, 1, {0, 1, 2, 3}, {0, 2, 3}},
                      RemovalCase{"last_by_last", 3, 3, {0, 1, 2, 3}, {0, 1, 2}},
                      RemovalCase{"everything", 0, -1, {0}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ObserverList, AddsOnceAndWhatIsAddedDuringAWalkWaitsForTheNext)
{
    Observer a{0}, b{1}, late{2};
    ObserverList<Observer> list;
    EXPECT_TRUE(list.add(&a));
    EXPECT_FALSE(list.add(&a));
    EXPECT_FALSE(list.add(nullptr));
    list.add(&b);
    std::vector<int> called;
    list.forEach([&](Observer* o) {
        called.push_back(o->id);
        // Runs once for a and once for b. The second add finds late already there, so the next
        // walk calls it once.
        list.add(&late);
    });
    EXPECT_EQ(called, (std::vector<int>{0, 1}));
    called.clear();
    list.forEach([&](Observer* o) { called.push_back(o->id); });
    EXPECT_EQ(called, (std::vector<int>{0, 1, 2}));
}

TEST(ObserverList, ARemovedObserverAddedAgainDuringAWalkIsNotCalledTwice)
{
    Observer a{0}, b{1};
    ObserverList<Observer> list;
    list.add(&a);
    list.add(&b);
    int bCalls = 0;
    list.forEach([&](Observer* o) {
        if (o == &a) {
            list.remove(&b);
            list.add(&b);
        } else {
            ++bCalls;
        }
    });
    EXPECT_EQ(bCalls, 0) << "b now sits after the walk's end";
    // Both are in the list once, so b was put back and not lost.
    EXPECT_EQ(list.size(), 2);
}

TEST(ObserverList, NestedWalksSeeRemovalsOfTheInnerOne)
{
    Observer a{0}, b{1}, c{2};
    ObserverList<Observer> list;
    list.add(&a);
    list.add(&b);
    list.add(&c);
    std::vector<int> outer, inner;
    list.forEach([&](Observer* o) {
        outer.push_back(o->id);
        // Only a starts an inner walk. The inner one removes b on its first call, and the repeated
        // removal on c changes nothing. The outer walk then goes from a straight to c.
        if (o != &a)
            return;
        list.forEach([&](Observer* i) {
            inner.push_back(i->id);
            list.remove(&b);
        });
    });
    EXPECT_EQ(inner, (std::vector<int>{0, 2}));
    EXPECT_EQ(outer, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.items(), (std::vector<Observer*>{&a, &c}));
}

TEST(ObserverList, StopsWhenAHandlerDestroysTheList)
{
    Observer a{0}, b{1};
    auto list = std::make_unique<ObserverList<Observer>>();
    list->add(&a);
    list->add(&b);
    std::vector<int> called;
    // The callback empties the unique_ptr, so the walk is started through a plain pointer. Once
    // forEach() returns, that pointer is dangling and only the returned flag may be used.
    ObserverList<Observer>* raw = list.get();
    const bool survived = raw->forEach([&](Observer* o) {
        called.push_back(o->id);
        list.reset();
    });
    EXPECT_FALSE(survived);
    EXPECT_EQ(called, std::vector<int>{0});
}

TEST(ObserverList, AnExceptionEndsTheWalkAndLeavesTheListUsable)
{
    Observer a{0}, b{1}, c{2};
    ObserverList<Observer> list;
    list.add(&a);
    list.add(&b);
    list.add(&c);
    EXPECT_THROW(list.forEach([&](Observer* o) {
        if (o == &b) {
            // Removed while the walk is open and just before the throw, so the check below shows
            // that the list is tidied up even when the walk ends by an exception.
            list.remove(&a);
            throw std::runtime_error("handler failed");
        }
    }),
                 std::runtime_error);
    EXPECT_EQ(list.items(), (std::vector<Observer*>{&b, &c}));
    EXPECT_TRUE(list.remove(&c)) << "no walk is left open: removal erases";
    EXPECT_EQ(list.size(), 1);
}

} // namespace
