#!/usr/bin/env python3
"""Test certificates made with the openssl CLI: a test CA, a server certificate for
localhost/127.0.0.1 signed by it, and an unrelated CA for 'certificate refused' cases.

    python3 certs.py <folder>      prints the paths as one JSON object
"""
import json
import os
import subprocess
import sys


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _make_ca(folder, name, days=2):
    key, crt = f"{name}.key", f"{name}.crt"
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", str(days),
             "-subj", f"/CN=velmo {name}", "-keyout", key, "-out", crt,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    return key, crt


def make_certs(folder, days=2):
    """Creates (once) and returns the paths of the test certificates in folder, valid for days (a
    kept demo's outlive a test's)."""
    os.makedirs(folder, exist_ok=True)
    paths = {name: os.path.join(folder, f) for name, f in (
        ("ca", "ca.crt"), ("cert", "server.crt"), ("key", "server.key"), ("other_ca", "other_ca.crt"))}
    if all(os.path.exists(p) for p in paths.values()):
        return paths
    ca_key, ca_crt = _make_ca(folder, "ca", days)
    _make_ca(folder, "other_ca")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-sha256", "-subj", "/CN=localhost",
             "-keyout", "server.key", "-out", "server.csr", cwd=folder)
    _openssl("x509", "-req", "-in", "server.csr", "-CA", ca_crt, "-CAkey", ca_key,
             "-CAcreateserial", "-days", str(days), "-sha256", "-extfile", "server.ext",
             "-out", "server.crt", cwd=folder)
    return paths


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: certs.py <folder>")
    print(json.dumps(make_certs(sys.argv[1])))
