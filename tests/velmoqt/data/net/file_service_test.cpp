/*
 * Checks the parts of CFileService and CAvatarService that need no server: which REST path a
 * transfer takes, how status codes turn into results, and where avatar files are stored. The path
 * tests build a small CMsgInfo with Message and compare the chosen path. The status tests pass an
 * error in and read it back changed, since that object is both input and output. Only the avatar
 * path test installs a service context, and it removes it at the end.
 */
#include "avatar_service.h"
#include "file_service.h"
#include "net_test_env.h"

#include "data/msg_info.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::LogCapture;
using velmo::net_test::TestServiceContext;

// Sets the three fields that the path choice depends on here and leaves the rest at their
// defaults. compress is set every time because its default is 2, which would turn unzipping on.
CMsgInfo Message(int msgType, int sessType, int compress)
{
    CMsgInfo msg;
    msg.msgType = msgType;
    msg.sessType = sessType;
    msg.fileInfo.compress = compress;
    return msg;
}

TEST(FileServicePaths, DownloadPathAndUnzipPerMessageKindAndSessionType)
{
    // Session types 10 and 11 take the rca paths, except for message type 28, which uses the
    // netdisk path in either case. Types 28 and 30 are unzipped even with compress 0; the others
    // only with compress 2. For type 13, wantVideo picks the video or its preview.
    const struct {
        int msgType;
        int sessType;
        int compress;
        bool wantVideo;
        const char* uri;
        bool unzip;
    } cases[] = {
        {28, 1, 0, false, "/v3/api/vmnetdisk/netdisk.file.download", true},
        {28, 11, 0, false, "/v3/api/vmnetdisk/netdisk.file.download", true},
        {30, 0, 0, false, "/v3/api/zrfile/download.file.online", true},
        {1, 11, 2, false, "/v3/api/zrfile/rca.download.img.ori", true},
        {16, 1, 0, false, "/v3/api/zrfile/download.original.image", false},
        {10, 10, 0, false, "/v3/api/zrfile/rca.download.img.ori", false},
        {13, 0, 2, true, "/v3/api/zrfile/download.video", true},
        {13, 10, 0, true, "/v3/api/zrfile/rca.download.video", false},
        {13, 0, 0, false, "/v3/api/zrfile/download.video.preview", false},
        {13, 11, 0, false, "/v3/api/zrfile/rca.download.video.pre", false},
        {3, 0, 2, false, "/v3/api/zrfile/download", true},
        {3, 10, 0, false, "/v3/api/zrfile/rca.download.file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.msgType) + "/" + std::to_string(c.sessType));
        // Starts as the opposite of the expected value, so a call that forgets to set it fails the
        // check.
        bool unzip = !c.unzip;
        EXPECT_EQ(CFileService::DownloadUri(Message(c.msgType, c.sessType, c.compress), c.wantVideo, unzip), c.uri);
        EXPECT_EQ(unzip, c.unzip);
    }
}

TEST(FileServicePaths, UploadSearchAndPermanentPaths)
{
    // Uploads differ between images and files in both session kinds, but the search does not: in
    // sessions 10 and 11 both use the one rca.search path.
    const struct {
        int msgType;
        int sessType;
        const char* upload;
        const char* search;
    } cases[] = {
        {1, 0, "/v3/api/zrfile/upload.original.image", "/v3/api/zrfile/search.image"},
        {16, 11, "/v3/api/zrfile/rca.upload.img", "/v3/api/zrfile/rca.search"},
        {3, 1, "/v3/api/zrfile/upload.file", "/v3/api/zrfile/search.file"},
        {3, 10, "/v3/api/zrfile/rca.upload.file", "/v3/api/zrfile/rca.search"},
    };
    for (const auto& c : cases) {
        QString upload;
        QString search;
        CFileService::UploadUris(Message(c.msgType, c.sessType, 0), upload, search);
        EXPECT_EQ(upload, c.upload);
        EXPECT_EQ(search, c.search);
    }
    EXPECT_EQ(CFileService::PermanentDownloadUri(0), "/v3/api/zrfile/download");
    EXPECT_EQ(CFileService::PermanentDownloadUri(1), "/v3/api/vmnetdisk/session.file.download");
    // An empty path means there is no such operation for that type: 3 can be uploaded but not
    // downloaded or searched, and 0 can be downloaded but not uploaded.
    EXPECT_EQ(CFileService::PermanentDownloadUri(3), "");
    EXPECT_EQ(CFileService::PermanentSearchUri(2), "/v3/api/vmnetdisk/netdisk.file.search");
    EXPECT_EQ(CFileService::PermanentSearchUri(3), "");
    EXPECT_EQ(CFileService::PermanentUploadUri(0), "");
    EXPECT_EQ(CFileService::PermanentUploadUri(3), "/v3/api/zrview/feedback/upload");
}

TEST(FileServiceStatus, OnlyZeroSucceedsAndUnknownCodesBecomeMinusFour)
{
    // Code 1000 replaces the server's text with a fixed one, while 1101 keeps it. Other non-zero
    // codes, such as 1001 and 4, become -4, and the original number survives only in the message.
    const struct {
        int code;
        const char* serverText;
        bool ok;
        int endCode;
        const char* message;
    } cases[] = {
        {0, "", true, 0, ""},
        {1000, "x", false, 1000, "file is not exist"},
        {1101, "space is full", false, 1101, "space is full"},
        {1001, "m", false, -4, "Unknown status code error, statusCode:1001"},
        {4, "m", false, -4, "Unknown status code error, statusCode:4"},
    };
    CFileService service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Starts with the code and text of the reply, as the service expects; for 1001 it goes in
        // as 1001 and comes out as -4.
        CServiceError error{c.code, c.serverText};
        const QJsonObject reply{{"status", QJsonObject{{"code", c.code}, {"message", c.serverText}}}};
        EXPECT_EQ(service._handleStatusCode(reply, error), c.ok);
        EXPECT_EQ(error.code, c.endCode);
        EXPECT_EQ(error.message, QString(c.message));
    }
}

TEST(AvatarServiceStatus, OnlyZeroSucceedsWithTheServersText)
{
    const auto log = LogCapture::Install();
    CAvatarService service;
    CServiceError ok{0, ""};
    EXPECT_TRUE(service._handleStatusCode({}, ok));
    CServiceError refused{1001, "busy"};
    // The reply is an empty object in both calls, so the result comes from the error passed in.
    // Here 1001 keeps its number, unlike in CFileService.
    EXPECT_FALSE(service._handleStatusCode({}, refused));
    EXPECT_EQ(refused.code, 1001);
    EXPECT_EQ(refused.message, "busy");
    // The code and "errorMsg" run together in the log line without a space, so the match has to be
    // written the same way. The successful call adds no such line.
    EXPECT_EQ(log->Count("errorCode: 1001errorMsg:busy"), 1);
}

TEST(AvatarServicePaths, KeysStayInsideTheAvatarFolder)
{
    QTemporaryDir dir;
    auto context = std::make_shared<TestServiceContext>();
    context->avatarDir = dir.filePath("avatar");
    SetServiceContext(context);
    // Plain ids are used unchanged as file names, for users and for groups with a "g-" prefix.
    EXPECT_EQ(CAvatarService::AvatarPath("12345"), dir.filePath("avatar/12345"));
    EXPECT_EQ(CAvatarService::AvatarPath("g-engineering"), dir.filePath("avatar/g-engineering"));
    for (const char* hostile : {"../../etc/passwd", "/abs/path", "..", "a/b"}) {
        const QString path = CAvatarService::AvatarPath(hostile);
        EXPECT_TRUE(path.startsWith(dir.filePath("avatar/"))) << hostile;
        // The folder part is cut off first because it has slashes of its own; what is left must be
        // a single file name.
        EXPECT_FALSE(path.mid(dir.filePath("avatar/").size()).contains('/')) << hostile;
        EXPECT_FALSE(path.contains("..")) << hostile;
    }
    // Empty ids send nothing.
    CAvatarInfo info;
    EXPECT_FALSE(CAvatarService().DownloadAvatar("", "f", info));
    EXPECT_FALSE(CAvatarService().DownloadAvatarLarge(0, "f", info));
    // This test has no fixture to clear the context, so it does so itself, or later tests would
    // see a folder that is gone.
    SetServiceContext(nullptr);
}

} // namespace
