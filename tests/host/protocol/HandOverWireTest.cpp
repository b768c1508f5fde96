// Asking for and handing over control between addresses.
#include <QTest>

#include "ProtocolFixture.h"

using namespace hosttest;

namespace {
class HandOver : public HostFixture {
protected:
    // The caller logs in first; the VD34 line is what makes this client's address the controller,
    // and sync waits until the host has handled it. A failed ASSERT here returns only from this
    // helper, and the calling test goes on.
    void takeControl(Client &c) {
        c.send("VD34\r\n");
        c.sync();
        ASSERT_EQ(service->controllerAddress(), c.address);
    }
};
}  // namespace

// With no holder, c_ask is granted without a question box and answered with two s_agree lines. A
// second c_ask from the holder then gets no reply and adds no log line.
TEST_F(HandOver, FreeHostGrantsAtOnceWithTheDuplicateAgree) {
    auto a = loggedIn("127.0.0.2");
    a->send("c_ask\r\n");
    EXPECT_EQ(a->sync(), QByteArray("s_agree\r\ns_agree"));
    EXPECT_EQ(service->controllerAddress(), "127.0.0.2");
    EXPECT_EQ(service->applicantAddress(), "");
    EXPECT_TRUE(ui.hasLog("127.0.0.2 申请放映权。"));
    EXPECT_TRUE(ui.hasLog("同意给予 127.0.0.2 放映权。"));
    EXPECT_TRUE(fakes.dialogs->questions.isEmpty());
    // The holder asking again: nothing at all.
    const int lines = ui.log.size();
    a->send("c_ask\r\n");
    EXPECT_EQ(a->sync(), "");
    EXPECT_EQ(ui.log.size(), lines);
}

// A question at the projector is answered later: meanwhile every other
// controller is served, and each box answers for its own applicant.
TEST_F(HandOver, QuestionBoxesDecideLaterAndHoldNobody) {
    // With both flags false, asks reach the dialog fake as question boxes. A take-over ask is put
    // to the projector rather than forwarded to the holder.
    ui.autoResp = false;
    ui.newType = false;
    auto a = loggedIn("127.0.0.2");
    a->send("c_ask\r\n");
    EXPECT_EQ(a->sync(), "");
    EXPECT_EQ(fakes.dialogs->questions, QStringList({"127.0.0.2申请投影权，同意吗？"}));
    EXPECT_EQ(service->applicantAddress(), "127.0.0.2");
    // Nothing is sent until the box is answered. The reject then reaches the applicant and clears
    // both the applicant and the controller.
    ASSERT_TRUE(fakes.dialogs->answer(false));
    EXPECT_EQ(a->sync(), "s_reject\r\n");
    EXPECT_EQ(service->applicantAddress(), "");  // decided: no longer waiting
    EXPECT_EQ(service->controllerAddress(), "");

    // Take-over questions when the forward option is off: two boxes at once.
    takeControl(*a);
    auto b = loggedIn("127.0.0.3");
    auto c = loggedIn("127.0.0.4");
    b->send("c_ask\r\n");
    b->sync();
    c->send("c_ask\r\n");
    c->sync();
    // A repeated ask from an address that already has an open box adds no box, so openQuestions
    // stays at 2.
    b->send("c_ask\r\n");  // asking again adds no box
    b->sync();
    EXPECT_EQ(fakes.dialogs->openQuestions(), 2);
    EXPECT_EQ(fakes.dialogs->questions.mid(1), QStringList({"127.0.0.3申请接管投影权，同意吗？",
                                                           "127.0.0.4申请接管投影权，同意吗？"}));
    // While two boxes are open, the holder's VD34 is still answered and a new login still
    // succeeds, so open boxes hold up no other client.
    a->send("VD34\r\n");
    EXPECT_EQ(a->sync(), "s_close\r\n");  // the holder is still served
    auto d = loggedIn("127.0.0.5");          // and a new login
    // The expectations show the first answer deciding b's box and the next deciding c's. Each box
    // answers only for its own applicant.
    ASSERT_TRUE(fakes.dialogs->answer(true));
    EXPECT_EQ(b->sync(), QByteArray("s_agree\r\ns_agree"));
    EXPECT_EQ(service->controllerAddress(), "127.0.0.3");
    EXPECT_TRUE(ui.hasLog("同意给予 127.0.0.3 放映权。"));
    ASSERT_TRUE(fakes.dialogs->answer(false));
    EXPECT_EQ(c->sync(), "s_reject\r\n");
    EXPECT_EQ(service->controllerAddress(), "127.0.0.3");
    // The former holder gets no line when control passes through a box.
    EXPECT_EQ(a->sync(), "");
}

// Here the take-over ask is forwarded: the holder's oldest connection, a, receives s_ask with the
// applicant's address, even though a2 took control. The applicant gets no reply while it waits.
TEST_F(HandOver, ForwardedRequestIsDecidedOnlyByTheHolder) {
    auto a = loggedIn("127.0.0.2");
    auto a2 = loggedIn("127.0.0.2");
    auto b = loggedIn("127.0.0.3");
    auto x = loggedIn("127.0.0.4");
    takeControl(*a2);
    b->send("c_ask\r\n");
    ASSERT_TRUE(a->waitForTail("s_ask127.0.0.3\r\n"));  // the holder's oldest connection
    EXPECT_EQ(a->sync(), "s_ask127.0.0.3\r\n");
    EXPECT_EQ(a2->sync(), "");
    EXPECT_EQ(b->sync(), "");
    EXPECT_EQ(service->applicantAddress(), "127.0.0.3");

    // A bystander cannot agree or reject for the holder.
    x->send("c_agree\r\nc_reject\r\n");
    EXPECT_EQ(x->sync(), "");
    EXPECT_EQ(service->controllerAddress(), "127.0.0.2");
    EXPECT_EQ(service->applicantAddress(), "127.0.0.3");
    EXPECT_EQ(b->sync(), "");

    // Any connection of the holding address may decide, not only the one that got s_ask. A
    // forwarded grant sends one s_agree, unlike the two sent by a free host.
    a2->send("c_agree\r\n");
    a2->sync();
    EXPECT_EQ(b->sync(), "s_agree\r\n");
    EXPECT_EQ(service->controllerAddress(), "127.0.0.3");
    EXPECT_EQ(ui.controllerText, "127.0.0.3");
    EXPECT_EQ(service->applicantAddress(), "");
    EXPECT_TRUE(ui.hasLog("127.0.0.2 同意让出放映权。"));

    // Nobody waiting now: the new holder's c_agree frees nothing.
    b->send("c_agree\r\n");
    b->sync();
    EXPECT_EQ(service->controllerAddress(), "127.0.0.3");
}

TEST_F(HandOver, HolderRejects) {
    auto a = loggedIn("127.0.0.2");
    auto b = loggedIn("127.0.0.3");
    takeControl(*a);
    b->send("c_ask\r\n");
    ASSERT_TRUE(a->waitForTail("s_ask127.0.0.3\r\n"));
    a->take();
    a->send("c_reject\r\n");
    a->sync();
    EXPECT_EQ(b->sync(), "s_reject\r\n");
    EXPECT_EQ(service->applicantAddress(), "");
    EXPECT_EQ(service->controllerAddress(), "127.0.0.2");
    EXPECT_TRUE(ui.hasLog("127.0.0.2 拒绝让出放映权。"));
}

// If the applicant has disconnected, the holder's agree gives control to nobody: the controller
// and the applicant both end up empty.
TEST_F(HandOver, AgreeWhenTheApplicantIsGoneFreesControl) {
    auto a = loggedIn("127.0.0.2");
    auto b = loggedIn("127.0.0.3");
    takeControl(*a);
    b->send("c_ask\r\n");
    ASSERT_TRUE(a->waitForTail("s_ask127.0.0.3\r\n"));
    b->close();
    // The test waits for the disconnect log so that the host has dropped b before the agree
    // arrives.
    ASSERT_TRUE(spinUntil([&] { return ui.hasLog("127.0.0.3 断开连接。"); }));
    a->send("c_agree\r\n");
    a->sync();
    EXPECT_EQ(service->controllerAddress(), "");
    EXPECT_EQ(service->applicantAddress(), "");
}

// Once the holder's only connection closes, control is freed, and a later ask is granted at once,
// as on a free host.
TEST_F(HandOver, HolderWithoutConnectionIsOverruled) {
    auto b = loggedIn("127.0.0.3");
    {
        auto a = loggedIn("127.0.0.2");
        takeControl(*a);
        a->close();
    }
    ASSERT_TRUE(spinUntil([&] { return service->controllerAddress().isEmpty(); }));
    EXPECT_TRUE(ui.hasLog("127.0.0.2 释放投影控制权。"));
    b->send("c_ask\r\n");
    EXPECT_EQ(b->sync(), QByteArray("s_agree\r\ns_agree"));
}

// Control belongs to an address. Closing one of its two connections only logs the disconnect, and
// control is released when the last connection closes.
TEST_F(HandOver, ControlIsFreedOnlyWhenTheLastConnectionOfTheAddressCloses) {
    auto a = loggedIn("127.0.0.2");
    auto a2 = loggedIn("127.0.0.2");
    takeControl(*a);
    a->close();
    ASSERT_TRUE(spinUntil([&] { return ui.hasLog("127.0.0.2 断开连接。"); }));
    EXPECT_EQ(service->controllerAddress(), "127.0.0.2");
    EXPECT_FALSE(ui.hasLog("释放投影控制权"));
    a2->close();
    ASSERT_TRUE(spinUntil([&] { return service->controllerAddress().isEmpty(); }));
    EXPECT_TRUE(ui.hasLog("127.0.0.2 释放投影控制权。"));
    EXPECT_EQ(ui.controllerText, "");
}

// c_timer and c_timerx from a client without control both reach the timer, giving two clicks and
// no reply.
TEST_F(HandOver, TimerCommandGoesToTheTimerWithoutRoleCheck) {
    auto a = loggedIn("127.0.0.2");
    auto b = loggedIn("127.0.0.3");
    takeControl(*a);
    b->send("c_timer\r\nc_timerx\r\n");
    EXPECT_EQ(b->sync(), "");
    EXPECT_EQ(ui.timerClicks, 2);
}

TEST_F(HandOver, ApplicantThatLeavesDuringTheQuestionIsNotGranted) {
    ui.autoResp = false;
    auto a = loggedIn("127.0.0.2");
    a->send("c_ask\r\n");
    ASSERT_TRUE(spinUntil([&] { return fakes.dialogs->openQuestions() == 1; }));
    // abort() drops the connection at once. The host must then close the open box itself, so
    // answering afterwards finds no box and returns false.
    a->socket.abort();
    // Its box goes with it: nobody is left to answer.
    ASSERT_TRUE(spinUntil([&] { return fakes.dialogs->openQuestions() == 0; }));
    EXPECT_TRUE(ui.hasLog("127.0.0.2 断开连接。"));
    EXPECT_FALSE(fakes.dialogs->answer(true));
    EXPECT_EQ(service->controllerAddress(), "");
    EXPECT_EQ(service->applicantAddress(), "");
    EXPECT_FALSE(ui.hasLog("同意给予"));
}
