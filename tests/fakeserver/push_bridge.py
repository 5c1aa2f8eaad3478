"""The HTTPS side's line to the packet server (README: "Sessions, messages and receipts"): pushes to
every connection signed in as one of the users, and what the packet server knows of a sign-in (the
user's language, a password changed in a web page). The HTTPS side learns the packet server's
control port from its scenario ("packet_control"); without one nothing is pushed or asked."""
import json
import socket


def packet_call(config, request):
    """One control command to the packet server: its reply, or None without a packet server."""
    port = config("packet_control")
    if not port:
        return None
    with socket.create_connection(("127.0.0.1", int(port)), timeout=10) as conn:
        conn.sendall(json.dumps(request).encode() + b"\n")
        answer = conn.makefile("rb").readline()
    reply = json.loads(answer or b"{}")
    return reply if reply.get("ok") else None


def push_to_users(config, gids, pushes):
    """Sends the pushes ({"kind", "payload"}) to the users' devices; how many connections got them."""
    if not gids or not pushes:
        return 0
    reply = packet_call(config, {"op": "push_to_users", "gids": [int(g) for g in gids], "pushes": pushes})
    return (reply or {}).get("delivered", 0)
