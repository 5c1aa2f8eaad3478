#!/usr/bin/env python3
"""The enterprise server's packet channels, for tests: the TLS packet socket (6-byte frames
carrying a pb.KVEXPacket envelope) and the secure WebSocket QR-code channel
"/v3/api/zrqrcode/ws" (one frame per message), driven through a line-based JSON control port.
See README.md for the control commands.

    python3 packet_server.py --certs <folder> [--proto-dir <zrapi/proto>]
"""
import argparse
import asyncio
import binascii
import glob
import importlib
import json
import os
import shutil
import signal
import ssl
import struct
import subprocess
import sys
import tempfile
import zlib

DEBIAN_PYTHON = "/usr/bin/python3"


def _require_debian_modules():
    """The server runs on Debian's python3 packages; another python3 first on PATH lacks them."""
    try:
        import google.protobuf  # noqa: F401
        import websockets  # noqa: F401
    except ImportError:
        if os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON) and os.path.exists(DEBIAN_PYTHON):
            os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, "-u", os.path.abspath(__file__), *sys.argv[1:]])
        raise


_require_debian_modules()

import websockets  # noqa: E402
from google.protobuf import descriptor_pool, json_format  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import certs  # noqa: E402
import login_scenarios  # noqa: E402
import push_scenarios  # noqa: E402
import stopping  # noqa: E402

QR_PATH = "/v3/api/zrqrcode/ws"
HEADER = struct.Struct(">BIB")  # 0x03, body length, zip flag
START_BYTE = 0x03
ZIP_FLAG = 0x01
MAX_PLAIN_BODY = 128
MAX_BODY = 16 * 1024 * 1024
QRCODE_READY_REQ = 0x10010
QRCODE_READY_RSP = 0x10011


def log(*parts):
    print("packet_server:", *parts, file=sys.stderr, flush=True)


class Protocol:
    """The pb modules generated from the client's .proto files at start-up."""

    def __init__(self, proto_dir, out_dir):
        self.out_dir = out_dir
        protos = sorted(glob.glob(os.path.join(proto_dir, "*.proto")))
        subprocess.run(["protoc", f"--python_out={self.out_dir}", f"-I{proto_dir}", *protos], check=True)
        sys.path.insert(0, self.out_dir)
        self.modules = {}
        for proto in protos:
            name = os.path.splitext(os.path.basename(proto))[0] + "_pb2"
            self.modules[name] = importlib.import_module(name)
        self.KVEXPacket = self.modules["kvex_pack_comm_pb2"].KVEXPacket
        self.pool = descriptor_pool.Default()

    def extension(self, cmd):
        try:
            return self.pool.FindExtensionByNumber(self.KVEXPacket.DESCRIPTOR, cmd)
        except KeyError:
            return None

    def build(self, item):
        """An envelope from {"cmd", "packet_id", "payload", "no_payload"} as serialized bytes."""
        packet = self.KVEXPacket()
        if "cmd" in item:
            packet.cmd = item["cmd"]
        if "packet_id" in item:
            packet.packet_id = item["packet_id"]
        ext = self.extension(item.get("cmd", 0))
        if ext is not None and not item.get("no_payload", False):
            payload = packet.Extensions[ext]
            payload.SetInParent()
            json_format.ParseDict(item.get("payload", {}), payload)
        elif item.get("payload"):
            raise ValueError(f"command {item.get('cmd')} has no payload type")
        return packet.SerializeToString()

    def describe(self, body):
        """The JSON view of a received envelope."""
        packet = self.KVEXPacket()
        packet.ParseFromString(body)
        view = {"cmd": packet.cmd, "packet_id": packet.packet_id, "extensions": []}
        for field, value in packet.ListFields():
            if field.is_extension:
                view["extensions"].append(field.number)
                if field.number == packet.cmd:
                    view["payload"] = json_format.MessageToDict(value, preserving_proto_field_name=True)
        return view


def compress(body, how):
    if how == "zlib":
        return zlib.compress(body)
    if how == "gzip":
        compressor = zlib.compressobj(wbits=31)
        return compressor.compress(body) + compressor.flush()
    return body


def frame(body, zip_mode="auto", zip_flag=None, length=None):
    """One frame: zip_mode auto compresses bodies over 128 bytes with zlib, like the client."""
    if zip_mode == "auto":
        zip_mode = "zlib" if len(body) > MAX_PLAIN_BODY else "none"
    data = compress(body, zip_mode)
    flag = zip_flag if zip_flag is not None else (ZIP_FLAG if zip_mode != "none" else 0)
    return HEADER.pack(START_BYTE, len(data) if length is None else length, flag) + data


def unframe(data):
    """(zip flag, body length, packet bytes) of a received frame; raises ValueError."""
    if len(data) < HEADER.size:
        raise ValueError("short header")
    start, length, flag = HEADER.unpack_from(data)
    if start != START_BYTE:
        raise ValueError("bad start byte")
    body = data[HEADER.size:]
    if flag == ZIP_FLAG:
        body = zlib.decompress(body, wbits=47)
    return flag, length, body


class Channel:
    """One listening channel and its connections; the newest connection is the one driven."""

    def __init__(self, name):
        self.name = name
        self.connections = []
        self.accepted = 0
        self.failed_handshakes = 0
        self.received = asyncio.Queue()
        self.changed = asyncio.Condition()
        self.stall = False
        self.auto_reply = True

    def current(self):
        live = [c for c in self.connections if not c.closed]
        if not live:
            raise RuntimeError(f"no open connection on {self.name}")
        return live[-1]

    async def notify(self):
        async with self.changed:
            self.changed.notify_all()


class PacketConnection:
    def __init__(self, reader, writer):
        self.reader = reader
        self.writer = writer
        self.closed = False

    async def write(self, data, chunks):
        for part in split(data, chunks):
            self.writer.write(part)
            await self.writer.drain()
            if chunks:
                # Separate TLS records and TCP segments, so the client must reassemble.
                await asyncio.sleep(0.01)

    async def close(self, how):
        self.closed = True
        if how == "abort":
            self.writer.transport.abort()
        else:
            self.writer.close()


class QrConnection:
    def __init__(self, websocket):
        self.websocket = websocket
        self.closed = False

    async def write(self, data, fragments):
        if fragments and fragments > 1:
            await self.websocket.send(split(data, [len(data) // fragments] * (fragments - 1)))
        else:
            await self.websocket.send(data)

    async def close(self, how):
        self.closed = True
        if how == "abort":
            self.websocket.transport.abort()
        else:
            await self.websocket.close()


def split(data, chunks):
    """data cut after each of the sizes in chunks (the rest forms the last part)."""
    parts, offset = [], 0
    for size in chunks or []:
        parts.append(data[offset:offset + size])
        offset += size
    parts.append(data[offset:])
    return [p for p in parts if p]


class Server:
    def __init__(self, protocol, cert_paths):
        self.protocol = protocol
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(cert_paths["cert"], cert_paths["key"])
        self.channels = {"packet": Channel("packet"), "qr": Channel("qr")}
        self.scenarios = push_scenarios.PushScenarios(protocol, frame)
        self.logins = login_scenarios.LoginScenarios(protocol, frame, self.scenarios)
        self.scenarios.gid_of = self._gid_of

    # --- the TLS packet socket

    async def on_packet_client(self, reader, writer):
        channel = self.channels["packet"]
        if channel.stall:
            # Accept the TCP connection and never start TLS.
            conn = PacketConnection(reader, writer)
            channel.connections.append(conn)
            channel.accepted += 1
            await channel.notify()
            await reader.read()
            conn.closed = True
            writer.close()
            await channel.notify()
            return
        try:
            await writer.start_tls(self.tls)
        except (ssl.SSLError, ConnectionError, OSError) as error:
            channel.failed_handshakes += 1
            log("TLS handshake failed:", error)
            await channel.notify()
            writer.close()
            return
        conn = PacketConnection(reader, writer)
        channel.connections.append(conn)
        channel.accepted += 1
        await channel.notify()
        try:
            while True:
                header = await reader.readexactly(HEADER.size)
                start, length, _ = HEADER.unpack(header)
                if start != START_BYTE or length > MAX_BODY:
                    raise ValueError(f"bad header {header.hex()}")
                body = await reader.readexactly(length)
                await self.on_frame(channel, conn, header + body)
        except (asyncio.IncompleteReadError, ConnectionError, ssl.SSLError, OSError):
            pass
        except ValueError as error:
            log("packet channel:", error)
            await channel.received.put({"error": str(error)})
        conn.closed = True
        writer.close()
        await channel.notify()

    # --- the QR-code WebSocket channel

    async def qr_request(self, path, _headers):
        if path != QR_PATH:
            return (404, [], b"not found\n")
        return None

    async def on_qr_client(self, websocket):
        channel = self.channels["qr"]
        conn = QrConnection(websocket)
        channel.connections.append(conn)
        channel.accepted += 1
        await channel.notify()
        try:
            async for message in websocket:
                data = message if isinstance(message, bytes) else message.encode()
                await self.on_frame(channel, conn, data)
        except websockets.ConnectionClosed:
            pass
        conn.closed = True
        await channel.notify()

    async def on_frame(self, channel, conn, data):
        try:
            flag, length, body = unframe(data)
            view = self.protocol.describe(body)
        except Exception as error:  # a client bug: report it to the test
            log(channel.name, "bad frame:", error)
            await channel.received.put({"error": str(error)})
            return
        view.update({"zip_flag": flag, "body_length": length, "frame_length": len(data)})
        await channel.received.put(view)
        if channel.name == "packet":
            await self.scenarios.on_packet(conn, view)
            await self.logins.on_packet(conn, view)
        if channel.name == "qr":
            await self.logins.on_qr_packet(conn, view)
        if channel.name == "qr" and channel.auto_reply and view["cmd"] == QRCODE_READY_REQ:
            answer = self.protocol.build({"cmd": QRCODE_READY_RSP, "packet_id": view["packet_id"]})
            await conn.write(frame(answer), None)

    # --- control

    async def command(self, request):
        op = request.get("op")
        if op == "reset":
            for channel in list(self.channels.values()):
                for conn in channel.connections:
                    if not conn.closed:
                        await conn.close("abort")
                self.channels[channel.name] = Channel(channel.name)
            self.scenarios.reset()
            self.logins.reset()
            return {}
        if op == "stats":
            return {"stats": {name: {"accepted": c.accepted, "open": sum(not x.closed for x in c.connections),
                                     "failed_handshakes": c.failed_handshakes}
                              for name, c in self.channels.items()}}
        channel = self.channels[request.get("channel", "packet")]
        timeout = request.get("timeout", 10)
        if op == "wait_connection":
            want = request.get("accepted", 1)
            async with channel.changed:
                await asyncio.wait_for(channel.changed.wait_for(lambda: channel.accepted >= want), timeout)
            return {"accepted": channel.accepted}
        if op == "wait_failed_handshake":
            async with channel.changed:
                await asyncio.wait_for(channel.changed.wait_for(lambda: channel.failed_handshakes >= 1), timeout)
            return {"failed_handshakes": channel.failed_handshakes}
        if op == "wait_closed":
            async with channel.changed:
                await asyncio.wait_for(channel.changed.wait_for(
                    lambda: channel.connections and all(c.closed for c in channel.connections)), timeout)
            return {}
        if op == "send":
            data = b""
            for item in request.get("packets", [request]):
                if "hex" in item:
                    data += binascii.unhexlify(item["hex"])
                else:
                    data += frame(self.protocol.build(item), item.get("zip", "auto"), item.get("zip_flag"),
                                  item.get("length"))
            conn = channel.current()
            await conn.write(data, request.get("fragments") if channel.name == "qr" else request.get("chunks"))
            return {"frame_length": len(data)}
        if op == "expect":
            return {"packet": await asyncio.wait_for(channel.received.get(), timeout)}
        if op == "close":
            await channel.current().close(request.get("how", "clean"))
            return {}
        if op == "stall":
            channel.stall = bool(request.get("on", True))
            return {}
        if op == "auto_reply":
            channel.auto_reply = bool(request.get("enabled", True))
            return {}
        if op == "push_to_users":
            return {"delivered": await self.push_to_users(request.get("gids", []), request.get("pushes", []))}
        if op in self.scenarios.OPS:
            return await self.scenarios.command(channel, request)
        if op in self.logins.OPS:
            return await self.logins.command(self.channels, request)
        raise ValueError(f"unknown op {op!r}")

    def _gid_of(self, conn):
        account = self.logins.sessions.get(conn)
        user = self.logins._user(account=account) if account is not None else None
        return None if user is None else user["gid"]

    async def push_to_users(self, gids, pushes):
        """The pushes to every open connection signed in as one of the gids; how many got them."""
        wanted = {int(g) for g in gids}
        delivered = 0
        for conn, account in list(self.logins.sessions.items()):
            user = self.logins._user(account=account)
            if conn.closed or user is None or int(user["gid"]) not in wanted:
                continue
            await self.scenarios.send_pushes(conn, pushes)
            delivered += 1
        return delivered

    async def on_control_client(self, reader, writer):
        while line := await reader.readline():
            try:
                reply = {"ok": True, **(await self.command(json.loads(line)))}
            except asyncio.TimeoutError:
                reply = {"ok": False, "error": "timeout"}
            except Exception as error:
                reply = {"ok": False, "error": f"{type(error).__name__}: {error}"}
            writer.write(json.dumps(reply).encode() + b"\n")
            await writer.drain()
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certs", required=True)
    parser.add_argument("--proto-dir", default=os.path.join(HERE, "..", "..", "zrapi", "proto"))
    parser.add_argument("--port", type=int, default=0, help="the packet port (0: a free one)")
    parser.add_argument("--qr-port", type=int, default=0, help="the QR-code channel's port (0: a free one)")
    stopping.add_arguments(parser)
    args = parser.parse_args()

    out_dir = tempfile.mkdtemp(prefix="velmo_pb_")
    try:
        cert_paths = certs.make_certs(args.certs)
        await serve(Protocol(os.path.abspath(args.proto_dir), out_dir), cert_paths, args.port, args.qr_port)
    finally:
        shutil.rmtree(out_dir, ignore_errors=True)
        stopping.remove_certs(args)


async def serve(protocol, cert_paths, packet_port=0, qr_port=0):
    server = Server(protocol, cert_paths)
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, stop.set)
    loop.set_exception_handler(lambda _loop, context: log("loop:", context.get("message"),
                                                          context.get("exception")))

    packet = await asyncio.start_server(server.on_packet_client, "127.0.0.1", packet_port)
    control = await asyncio.start_server(server.on_control_client, "127.0.0.1", 0)
    qr = await websockets.serve(server.on_qr_client, "127.0.0.1", qr_port, ssl=server.tls,
                                process_request=server.qr_request, max_size=MAX_BODY + HEADER.size)
    ports = {"packet": packet.sockets[0].getsockname()[1], "qr": qr.sockets[0].getsockname()[1],
             "control": control.sockets[0].getsockname()[1]}
    print(json.dumps({"ready": True, "ports": ports, "ca": cert_paths["ca"]}), flush=True)
    await stop.wait()


if __name__ == "__main__":
    # Until serve() hands the signals to the loop, a stop still unwinds main() and its cleanup.
    stopping.leave_on_stop_signals()
    asyncio.run(main())
