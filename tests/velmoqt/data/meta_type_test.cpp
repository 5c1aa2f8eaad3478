/*
 * Checks that the record types work with Qt's meta-type system: that they can be found by name,
 * stored in a QVariant and passed by signals from one thread to another. A RecordEmitter on a
 * worker thread sends prepared records to lambdas on the test's thread, which copy them out and
 * count them. The types must be registered before any of this, so each test does so itself and can
 * run alone.
 */
#include "data/record_meta_types.h"
#include "record_emitter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QMetaType>
#include <QTest>
#include <QThread>
#include <QVariant>

#include <memory>

TEST(MetaTypeTest, RegisteredUnderTheirNames)
{
    RegisterRecordMetaTypes();
    const char* names[] = {"CMsgInfo", "CMsgInfoList", "CSessionInfo", "CSessionInfoList", "CUserInfo",
        "CUserInfoList", "std::map<QString,CMsgInfoList>"};
    for (const char* name : names) {
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    }
    CMsgInfo msg;
    // This is 2^52 + 1, which a double holds exactly but a float would round, so a narrowing copy
    // is noticed.
    msg.msgId = 4503599627370497.0;
    const QVariant variant = QVariant::fromValue(msg);
    EXPECT_EQ(variant.value<CMsgInfo>().msgId, msg.msgId);
}

TEST(MetaTypeTest, RecordsCrossThreadsThroughQueuedSignals)
{
    RegisterRecordMetaTypes();

    CMsgInfo msg;
    msg.sessionId = QStringLiteral("12-34");
    msg.msgId = 4503599627370497.0;
    msg.sender = 7000000000123;
    // Replaced when the content is parsed below: the picture's own size, 3000000000, is what
    // arrives.
    msg.fileInfo.fileSize = 5368709120;
    msg.receiptMap.insert(5, true);
    msg.content = R"({"msgType":16,"img":{"id":"i","size":3000000000}})";
    // Parsed before sending, so that there is a segment whose pointer can be compared on the other
    // side.
    msg.ParseContent();
    CSessionInfo session;
    session.sessionId = QStringLiteral("g1");
    // The largest 64-bit value; a detour through a double would round it.
    session.maxMsgId = 9223372036854775807LL;
    session.members = {1, 7000000000123};
    CUserInfo user;
    user.gid = 7000000000123;
    user.chsName = QStringLiteral("Bob");

    QThread worker;
    RecordEmitter emitter;
    emitter.moveToThread(&worker);
    worker.start();
    // A shared_ptr runs its deleter even for a null pointer, so this stops the worker on every way
    // out, a failed assertion included. Being declared after the emitter and the records, it is
    // destroyed before them, and the thread has ended by the time they go.
    const std::shared_ptr<void> stopWorker(nullptr, [&worker](void*) {
        worker.quit();
        worker.wait();
    });

    QObject receiver; // lives on the main thread: deliveries are queued
    CMsgInfo gotMsg;
    CMsgInfoList gotList;
    CSessionInfo gotSession;
    CSessionInfoList gotSessions;
    CUserInfo gotUser;
    CUserInfoList gotUsers;
    std::map<QString, CMsgInfoList> gotMap;
    int deliveries = 0;
    // With receiver as context the lambdas run on its thread, so the plain counter and the results
    // need no lock.
    QObject::connect(&emitter, &RecordEmitter::onMsg, &receiver, [&](CMsgInfo m) { gotMsg = m; ++deliveries; });
    QObject::connect(
        &emitter, &RecordEmitter::onMsgList, &receiver, [&](CMsgInfoList l) { gotList = l; ++deliveries; });
    QObject::connect(
        &emitter, &RecordEmitter::onSession, &receiver, [&](CSessionInfo s) { gotSession = s; ++deliveries; });
    QObject::connect(&emitter, &RecordEmitter::onSessionList, &receiver,
        [&](CSessionInfoList s) { gotSessions = s; ++deliveries; });
    QObject::connect(&emitter, &RecordEmitter::onUser, &receiver, [&](CUserInfo u) { gotUser = u; ++deliveries; });
    QObject::connect(
        &emitter, &RecordEmitter::onUserList, &receiver, [&](CUserInfoList u) { gotUsers = u; ++deliveries; });
    QObject::connect(
        &emitter, &RecordEmitter::onMsgListMap, &receiver, [&](std::map<QString, CMsgInfoList> m) { gotMap = m; ++deliveries; });

    // Runs the lambda on the emitter's thread, so the signals really start from the worker.
    QMetaObject::invokeMethod(&emitter, [&] {
        emitter.EmitAll(msg, {msg, msg}, session, {session}, user, {user}, {{QStringLiteral("12-34"), {msg}}});
    });
    // Handles events while it waits, without which the queued calls would never run. Seven
    // connections deliver once each; stopping here on a timeout keeps the checks below from
    // reading unfilled results.
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries == 7; }, 10000));

    EXPECT_EQ(gotMsg.sessionId, "12-34");
    EXPECT_EQ(gotMsg.msgId, 4503599627370497.0);
    EXPECT_EQ(gotMsg.sender, 7000000000123);
    EXPECT_EQ(gotMsg.fileInfo.fileSize, 3000000000); // from the picture's content
    EXPECT_EQ(gotMsg.receiptMap.value(5), true);
    ASSERT_EQ(gotMsg.segments.size(), 1u);
    EXPECT_EQ(gotMsg.segments[0].get(), msg.segments[0].get()); // shared, not cloned
    ASSERT_EQ(gotList.size(), 2u);
    EXPECT_EQ(gotList[1].text, "[Image]");
    EXPECT_EQ(gotSession.maxMsgId, 9223372036854775807LL);
    EXPECT_EQ(gotSession.members, session.members);
    ASSERT_EQ(gotSessions.size(), 1u);
    EXPECT_EQ(gotUser.gid, 7000000000123);
    EXPECT_EQ(gotUser.chsName, "Bob");
    ASSERT_EQ(gotUsers.size(), 1u);
    ASSERT_EQ(gotMap.count(QStringLiteral("12-34")), 1u);
    EXPECT_EQ(gotMap.at(QStringLiteral("12-34")).front().msgId, msg.msgId);
}
