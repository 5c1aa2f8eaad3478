"""The file and avatar paths (/v3/api/zrfile/, /v3/api/vmnetdisk/, /v3/api/zrview/feedback/upload,
/v3/api/zrinfo/get.avatar.switch). Reply shapes not fixed by the client's needs are ours:
uploads answer "fileId" (and "fileGuid" on the network disk) beside the status."""
import time
import uuid

import rest
import transfers

ZRFILE = "/v3/api/zrfile/"
NETDISK = "/v3/api/vmnetdisk/"

# Download paths; those of the first set always send gzip data (the client unpacks them).
ALWAYS_GZIP = {NETDISK + "netdisk.file.download", ZRFILE + "download.file.online",
               ZRFILE + "download.client.avatar.small", ZRFILE + "download.client.avatar.large"}
DOWNLOADS = ALWAYS_GZIP | {ZRFILE + p for p in (
    "download", "download.original.image", "rca.download.img.ori", "download.video", "rca.download.video",
    "download.video.preview", "rca.download.video.pre", "rca.download.file")} | {NETDISK + "session.file.download"}

UPLOADS = {ZRFILE + p for p in (
    "upload.original.image", "upload.file", "rca.upload.img", "rca.upload.file", "upload.file.online",
    "upload.client.avatar", "upload.group.client.avatar")} | {
    NETDISK + "session.file.upload", NETDISK + "netdisk.file.upload", "/v3/api/zrview/feedback/upload"}


def download(ctx):
    if not ctx.authorised():
        return
    file_id = str(ctx.request().get("fileId", ""))
    script = ctx.scripted()
    if script is not None:
        ctx.ok()
        return
    stored = ctx.config("files").get(file_id) or ctx.enterprise.file(file_id)
    if stored is None:
        # The JSON error body a download gets in place of the file.
        ctx.reply(rest.envelope(1000, "file is not exist"))
        return
    want_gzip = ctx.path in ALWAYS_GZIP or int(stored.get("compress", 0) or 0) > 0 or bool(stored.get("gzip"))
    transfers.send_file(ctx.handler, stored, want_gzip)


def upload(ctx):
    handler = ctx.handler
    length = int(handler.headers.get("Content-Length") or 0)
    ctx.record["upload_headers"] = [[n, v] for n, v in handler.headers.items()]
    if ctx.take_one("upload_cuts"):
        # The connection ends half-way through the body: nothing is kept and nothing answers.
        left = length // 2
        while left > 0:
            piece = handler.rfile.read(min(left, transfers.READ_CHUNK))
            if not piece:
                break
            left -= len(piece)
        ctx.record["cut_after"] = length // 2 - left
        ctx.drop()
        return
    form = transfers.read_upload(ctx, handler.rfile, length)
    if form is None:
        return
    fields, files = form
    if ctx.config("upload_stall"):
        # A server that took the bytes and then went quiet.
        time.sleep(float(ctx.config("upload_stall")))
    stored = files[0]
    file_id = fields.get("fileId") or str(uuid.uuid4())
    if ctx.path == ZRFILE + "upload.file.online":
        file_id = "online-" + uuid.uuid4().hex
    guid = ctx.enterprise.add_upload(file_id, stored["filename"], stored["path"], stored["size"], stored["md5"],
                                     stored["gzip"])
    if ctx.path == ZRFILE + "upload.client.avatar":
        ctx.enterprise.set_avatar("users", ctx.config("signed_in_gid"), file_id)
    elif ctx.path == ZRFILE + "upload.group.client.avatar":
        ctx.enterprise.set_avatar("sessions", fields.get("bucketId", ""), file_id)
    ctx.ok(fileId=file_id, fileGuid=guid)


def search(ctx):
    if not ctx.authorised():
        return
    req = ctx.request()
    file_id = str(req.get("fileId", ""))
    info = ctx.enterprise.upload_info(file_id)
    exist = ctx.enterprise.exists(file_id)
    members = {"exist": exist, "exceed": bool(ctx.config("space_full"))}
    if ctx.path.startswith(NETDISK):
        members["fileGuid"] = info["guid"] if info else ""
    else:
        members["fileId"] = file_id
    ctx.ok(**members)


def move_to_netdisk(ctx):
    if ctx.authorised():
        ctx.ok()


def dirfile_info(ctx):
    if not ctx.authorised():
        return
    item = ctx.enterprise.get("netdisk", {}).get(str(ctx.request().get("itemId", "")))
    item = item or {"exist": False, "canDownload": False, "dirId": ""}
    ctx.ok(exist=item.get("exist", True), canDownload=item.get("canDownload", True), dirId=item.get("dirId", ""))


def session_avatar(ctx):
    if not ctx.authorised():
        return
    session = ctx.enterprise.session(str(ctx.request().get("sessionId", "")))
    ctx.ok(fileId=(session or {}).get("avatar", ""))


def avatar_list(ctx):
    if not ctx.authorised():
        return
    result = []
    for gid in ctx.request().get("gids", []):
        user = ctx.enterprise.user(gid)
        if user is not None:
            result.append({"fileId": user.get("avatar", ""), "gid": user["gid"]})
    ctx.ok(list=result)


def avatar_switch(ctx):
    if ctx.authorised():
        ctx.ok(switch=ctx.enterprise.get("avatar_switch", 1))


ROUTES = {path: download for path in DOWNLOADS}
ROUTES.update({path: upload for path in UPLOADS})
ROUTES.update({
    ZRFILE + "search.image": search, ZRFILE + "search.file": search, ZRFILE + "rca.search": search,
    NETDISK + "session.file.search": search, NETDISK + "netdisk.file.search": search,
    NETDISK + "file.moveto.netdisk": move_to_netdisk,
    NETDISK + "netdisk.dirfile.info": dirfile_info,
    ZRFILE + "get.session.avatar": session_avatar,
    ZRFILE + "avatar.fileid.list": avatar_list,
    "/v3/api/zrinfo/get.avatar.switch": avatar_switch,
})
# An upload's body is read by its handler, in pieces.
STREAMED = set(UPLOADS)
