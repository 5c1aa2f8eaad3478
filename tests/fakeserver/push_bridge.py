"""Hands pushes from the HTTPS side to the packet server, which sends them to every connection
signed in as one of the users (README: "Sessions, messages and receipts"). The HTTPS side learns
the packet server's control port from its scenario ("packet_control"); without one nothing is
pushed."""
import json
import socket


def push_to_users(config, gids, pushes):
    """Sends the pushes ({"kind", "payload"}) to the users' devices; how many connections got them."""
    port = config("packet_control")
    if not port or not gids or not pushes:
        return 0
    request = {"op": "push_to_users", "gids": [int(g) for g in gids], "pushes": pushes}
    with socket.create_connection(("127.0.0.1", int(port)), timeout=10) as conn:
        conn.sendall(json.dumps(request).encode() + b"\n")
        answer = conn.makefile("rb").readline()
    reply = json.loads(answer or b"{}")
    return reply.get("delivered", 0) if reply.get("ok") else 0
