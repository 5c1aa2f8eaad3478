"""The pre-login REST calls of the enterprise's "zrinfo" service for https_server.py: SMS and
login codes, and the check of an SMS code. They are sent before sign-in, so no token is checked;
the requests are recorded like every other (README.md, "Login codes").
"""

DEFAULTS = {
    "code_status": 0,          # "status"."code" of the two code requests
    "code_message": "",        # its "message"
    "code_expire_in": 300,     # "expire_in" of a successful code request; None leaves it out
    "verify_sms_code": "246810",  # the code that code.login.verify accepts
}


def _reply(handler, code, message, **extra):
    handler._json({"status": {"code": code, "message": message}, "prompt": "", **extra})


def _payload(handler, body, name):
    """The envelope's member name as a dict, or None after a 400 reply."""
    pairs, _ = handler._envelope_of(body)
    member = dict(pairs).get(name) if pairs else None
    if not isinstance(member, list):
        _reply(handler, 3, "no " + name)
        return None
    return dict(member)


def _code(handler, url, query, body, config):
    if _payload(handler, body, "smsreq") is None:
        return
    status = config("code_status")
    if status != 0:
        _reply(handler, status, config("code_message"))
        return
    extra = {} if config("code_expire_in") is None else {"expire_in": config("code_expire_in")}
    _reply(handler, 0, config("code_message"), **extra)


def _verify(handler, url, query, body, config):
    request = _payload(handler, body, "verifyReq")
    if request is None:
        return
    if request.get("smscode") != config("verify_sms_code"):
        _reply(handler, 5, "wrong sms code")
        return
    _reply(handler, 0, "")


ROUTES = {
    "/v3/api/zrinfo/code.login.get": _code,
    "/v3/api/zrinfo/code.login.getv2": _code,
    "/v3/api/zrinfo/code.login.verify": _verify,
}
