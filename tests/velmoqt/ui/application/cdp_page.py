#!/usr/bin/env python3
"""Evaluates scripts in a page of a running program's web engine over its remote-debugging port.

    cdp_page.py <port> <url substring>

Waits until a page whose URL contains the substring is listed, then reads one JavaScript
expression per line on standard input and writes one JSON line per expression on standard
output: {"value": <result>} or {"error": "<text>"}. Debian's python3 with python3-websockets.
"""
import asyncio
import json
import sys
import time
import urllib.request

import websockets


def find_page(port, needle, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=2) as reply:
                for target in json.load(reply):
                    if target.get("type") == "page" and needle in target.get("url", ""):
                        return target["webSocketDebuggerUrl"]
        except OSError:
            pass
        time.sleep(0.2)
    return None


async def serve(url):
    async with websockets.connect(url, max_size=None) as socket:
        next_id = 0
        loop = asyncio.get_running_loop()
        while True:
            line = await loop.run_in_executor(None, sys.stdin.readline)
            if not line:
                return
            next_id += 1
            await socket.send(json.dumps({"id": next_id, "method": "Runtime.evaluate",
                                          "params": {"expression": line.strip(), "returnByValue": True}}))
            while True:
                reply = json.loads(await socket.recv())
                if reply.get("id") == next_id:
                    break
            result = reply.get("result", {})
            if "exceptionDetails" in result or "error" in reply:
                out = {"error": json.dumps(result.get("exceptionDetails") or reply.get("error"))}
            else:
                out = {"value": result.get("result", {}).get("value")}
            sys.stdout.write(json.dumps(out) + "\n")
            sys.stdout.flush()


def main():
    url = find_page(int(sys.argv[1]), sys.argv[2])
    if url is None:
        sys.stdout.write(json.dumps({"error": "no page"}) + "\n")
        return 1
    sys.stdout.write(json.dumps({"ready": True}) + "\n")
    sys.stdout.flush()
    asyncio.run(serve(url))
    return 0


if __name__ == "__main__":
    sys.exit(main())
