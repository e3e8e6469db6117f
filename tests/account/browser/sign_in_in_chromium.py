#!/usr/bin/python3
"""Signs in from the real client through the practice server's development identity provider,
with the provider's page driven in headless Chromium; then starts the client again and checks
that the sign-in was restored.

usage: sign_in_in_chromium.py ZELQUIN_BINARY

xdg-open hands the address to $BROWSER when no desktop is running; BROWSER points at a tiny
script that writes the address to a file, where this test picks it up and opens it in Chromium.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    zelquin = sys.argv[1]
    chromedriver = shutil.which("chromedriver")
    chromium = shutil.which("chromium")
    if not chromedriver or not chromium:
        fail("chromium and chromium-driver are needed (scripts/setup-deps.sh installs them)")
    work = tempfile.mkdtemp(prefix="zq-browser-")
    try:
        url_file = os.path.join(work, "url")
        opener = os.path.join(work, "browser.sh")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nprintf '%s' \"$1\" > " + url_file + ".tmp && mv " + url_file + ".tmp " + url_file + "\n")
        os.chmod(opener, 0o700)
        env = dict(os.environ)
        for desktop in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                        "GNOME_DESKTOP_SESSION_ID"):
            env.pop(desktop, None)
        env["BROWSER"] = opener
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"  # the file secret store, no keyring
        data_dir = os.path.join(work, "data")
        command = [zelquin, "--data-dir", data_dir, "--log-level", "warn", "--sign-in", "google"]
        client = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

        deadline = time.time() + 30
        while not os.path.exists(url_file):
            if client.poll() is not None:
                fail("the client ended before opening the browser:\n" + client.stdout.read())
            if time.time() > deadline:
                client.kill()
                fail("the client never opened the browser")
            time.sleep(0.05)
        with open(url_file) as f:
            url = f.read().strip()

        options = Options()
        options.binary_location = chromium
        for arg in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(work, "chromium")):
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(service=Service(chromedriver), options=options)
        try:
            driver.set_page_load_timeout(20)
            driver.get(url)
            name = driver.find_element(By.ID, "name")
            name.send_keys("Chloe")
            driver.find_element(By.ID, "approve").click()
            try:
                WebDriverWait(driver, 20).until(lambda d: "close this tab" in d.page_source)
            except Exception:
                fail("no closing page after approving; the browser is at %s showing:\n%s" %
                     (driver.current_url, driver.page_source[:2000]))
            if not driver.current_url.startswith("http://127.0.0.1:"):
                fail("the provider did not redirect to the loopback listener: " + driver.current_url)
        finally:
            driver.quit()

        try:
            output, _ = client.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            client.kill()
            fail("the client did not finish after the redirect")
        if client.returncode != 0 or "signed in:" not in output or "nickname: Chloe" not in output:
            fail("sign-in did not succeed (exit %d):\n%s" % (client.returncode, output))

        again = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if again.returncode != 0 or "still signed in" not in again.stdout or "nickname: Chloe" not in again.stdout:
            fail("the sign-in was not restored after a restart (exit %d):\n%s" % (again.returncode, again.stdout))
        print("signed in through Chromium and restored after a restart")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
