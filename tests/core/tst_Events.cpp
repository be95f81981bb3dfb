// Handler lists: identity by code and target, order, single registration.
#include "UMulBlock.h"
#include "UMulEvent.h"

#include <gtest/gtest.h>

namespace {
// Each method logs its tag, with onB adding 100, so the log shows which handler ran and in which
// order.
struct Listener
{
    std::vector<int> *log;
    int tag;
    void onA(TMulBlock *) { log->push_back(tag); }
    void onB(TMulBlock *) { log->push_back(100 + tag); }
};
} // namespace

TEST(EventHandler, KeepsEachHandlerOnceAndMovesItToTheEnd)
{
    std::vector<int> log;
    Listener l1{&log, 1}, l2{&log, 2};
    TMulEventHandler h;
    h.RegisterEvent(TMulBlockEvent(&l1, &Listener::onA));
    h.RegisterEvent(TMulBlockEvent(&l2, &Listener::onA));
    h.RegisterEvent(TMulBlockEvent(&l1, &Listener::onB));
    // This has the same target and code as the first registration, so that one is removed and this
    // one goes last, and the count stays 3.
    h.RegisterEvent(TMulBlockEvent(&l1, &Listener::onA)); // again: moves to the end
    EXPECT_EQ(h.count(), 3);
    h.FireEvent(nullptr);
    // l2.onA logs 2, l1.onB logs 101, and the moved l1.onA runs last with 1.
    EXPECT_EQ(log, (std::vector<int>{2, 101, 1}));
}

TEST(EventHandler, UnregisterMatchesCodeAndTargetOnly)
{
    std::vector<int> log;
    Listener l1{&log, 1}, l2{&log, 2};
    TMulEventHandler h;
    h.RegisterEvent(TMulBlockEvent(&l1, &Listener::onA));
    // Neither call matches, since a match needs both the target and the member function, so the
    // count stays 1.
    h.UnregisterEvent(TMulBlockEvent(&l2, &Listener::onA)); // other target
    h.UnregisterEvent(TMulBlockEvent(&l1, &Listener::onB)); // other code
    EXPECT_EQ(h.count(), 1);
    h.UnregisterEvent(TMulBlockEvent(&l1, &Listener::onA));
    EXPECT_EQ(h.count(), 0);
    h.UnregisterEvent(TMulBlockEvent(&l1, &Listener::onA)); // never registered now: nothing happens
    EXPECT_EQ(h.count(), 0);
}
