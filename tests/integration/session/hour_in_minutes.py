#!/usr/bin/env python3
"""A session that lives for an hour, in minutes: the real client, headless, runs
hour_in_minutes.zqs against a practice server whose tokens last seconds, and then:
  - no unexpected sign-out (only the two the script asks for),
  - no request with a spent, revoked or expired token reached the gateway (it logs every
    refusal; none counted, and one bad token sent at the end is counted, so the count works),
  - nothing of the deleted account is left in the secret store, and its tokens were not used
    again (no logout call after the deletion),
  - the consent request came back after the withdrawal.
Usage: hour_in_minutes.py ZELQUIN ZELQUIN-SERVER SOURCE-DIR WORK-DIR"""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.request

zelquin, server_bin, source_dir, work = sys.argv[1:5]
here = os.path.dirname(os.path.abspath(__file__))
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
data = os.path.join(work, "data")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


server_log = open(os.path.join(work, "server.log"), "w+")
server = subprocess.Popen(
    [server_bin, "--bots", "2", "--arena-radius", "10", "--seed", "7", "--access-token-lifetime", "4",
     "--refresh-token-lifetime", "60", "--log-level", "warn", "--data-dir", os.path.join(work, "server")],
    stdout=server_log, stderr=subprocess.STDOUT, text=True)
try:
    urls = {}
    deadline = time.time() + 20
    while time.time() < deadline and len(urls) < 2:
        server_log.seek(0)
        for line in server_log.read().splitlines():
            m = re.match(r"(gateway|resources):\s+(\S+)", line)
            if m:
                urls[m.group(1)] = m.group(2)
        time.sleep(0.1)
    if len(urls) < 2:
        sys.exit("the practice server did not start")
    gateway = urls["gateway"]
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # the 0600 file, so the test can look into it
    started = time.time()
    client = subprocess.run(
        [zelquin, "--headless", "--autopilot", "heading", "--script", os.path.join(here, "hour_in_minutes.zqs"), "--data-dir", data,
         "--config", os.path.join(source_dir, "tests/shell/empty.toml"), "--language", "en", "--location", "off",
         "--gateway-url", gateway, "--resources-url", urls["resources"], "--gateway-revokes-on-logout",
         "--google-auth-url", gateway + "/dev/oauth/google/authorize",
         "--google-token-url", gateway + "/dev/oauth/google/token", "--google-web-client-id", "zelquin-practice",
         "--events", os.path.join(work, "events.jsonl"), "--log-level", "debug"],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=220)
    wall = time.time() - started
    log = client.stdout
    with open(os.path.join(work, "client.log"), "w") as f:
        f.write(log)
    print("client ran %.1f s of wall time, exit %d" % (wall, client.returncode))
    for line in log.splitlines():
        if line.startswith("round ") or line.startswith("views:"):
            print(line)
    if client.returncode != 0:
        print("\n".join(log.splitlines()[-40:]))
    check(client.returncode == 0, "the script did not pass (exit %d)" % client.returncode)

    # Signed out twice, as asked (the sign-out, the deletion); never by the session itself.
    logouts = re.findall(r"\[-?\d+\] Logout$", log, re.M)
    check(len(logouts) == 2, "%d logouts, wanted 2" % len(logouts))
    for unexpected in ("Refresh fail, logging out", "Guard : Refresh token is EXPIRED", "showing gateway error"):
        check(unexpected not in log, "the client log says: " + unexpected)
    refreshes = log.count("Refresh : Success")
    check(refreshes >= 4, "only %d refreshes: the tokens did not expire along the way" % refreshes)
    print("refreshes: %d, logouts: %d" % (refreshes, len(logouts)))
    # Only the sign-out ended a session on the gateway; the deleted account was not touched again.
    check(log.count("Logout : session ended on the gateway") == 1, "the gateway logout was not called exactly once")
    check("Success! Account deleted!" in log, "the deletion was not confirmed")

    # Nothing of the account is left in the secret store.
    secrets = os.path.join(data, "secrets.json")
    if os.path.exists(secrets):
        with open(secrets) as f:
            check("refresh_token" not in json.load(f).get("secrets", {}), "a refresh token is left in " + secrets)

    # The consent request came back after the withdrawal.
    with open(os.path.join(work, "events.jsonl")) as f:
        views = [e.get("name") for e in map(json.loads, f) if e.get("type") == "view"]
    toasters = views.count("ToasterContainerView")
    check(toasters >= 2, "the consent toaster was shown %d times, wanted it back after the withdrawal" % toasters)

    def refusals():
        server_log.flush()
        server_log.seek(0)
        return server_log.read().count("Token refused")

    check(refusals() == 0, "the gateway refused %d tokens" % refusals())
    # A bad token now is counted: the count above can see refusals.
    request = urllib.request.Request(gateway + "/pub/user/action/getUserData", headers={"Authorization": "Bearer a.b.c"})
    urllib.request.urlopen(request, timeout=10).read()
    time.sleep(0.3)
    check(refusals() == 1, "a bad token sent on purpose was not counted")
finally:
    server.terminate()
    server.wait(timeout=20)

if failures:
    print("%d check(s) failed; logs in %s" % (len(failures), work))
    sys.exit(1)
print("a session of many token lifetimes: all checks passed")
shutil.rmtree(work, ignore_errors=True)
