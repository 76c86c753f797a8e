#!/usr/bin/python3
"""The running program as a screen reader reads it over AT-SPI: the window by
its caption, the text box as editable text named by its label, the buttons by
their whole captions, the option as a checked radio button, the labels by
their texts, a message box's text, and the text box's own menu in Italian.
Run on an X server, on a D-Bus session of its own:
    dbus-run-session -- scripts/with-display accessibility_test.py WITH_COM4 PROGRAM
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CAPTION = "Invia Duty Cycle a Arduino Uno"
EMPTY_TEXT_MESSAGE = "Hai dimenticato di scrivere il Duty Cycle"
# Text1's centre in the window, in pixels at 96 DPI (its place in twips / 15)
TEXT1_CENTRE = [str((2160 + 1575 // 2) // 15), str((1200 + 375 // 2) // 15)]
failures = []
checks = [0]


def check(what, ok):
    checks[0] += 1
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def wait_for(find, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    return None


def windows():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None:
                yield window


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def named(node, role, name):
    return next((d for d in descendants(node) if d.getRole() == role and d.name == name), None)


shown_menus = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_POPUP_MENU:
            shown_menus.append(event.source)
    except GLib.GError:
        pass  # gone already


def menus_shown():
    """The popup menus shown since the last call, once their events have come
    in: a screen reader learns of a menu so, for a menu is no part of its
    window's tree."""
    while GLib.MainContext.default().iteration(False):
        pass
    shown = list(shown_menus)
    shown_menus.clear()
    return shown


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.GError:
        return False  # gone


def press(node):
    node.queryAction().doAction(0)


def main(with_com4, program):
    # The accessibility bus and its registry run before the program starts,
    # as on a desktop; a program finds them only at its start.
    pyatspi.Registry.getDesktop(0).childCount
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    master, slave = os.openpty()  # the board: its far end stays open
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="C.UTF-8")
    env.pop("LC_ALL", None)
    env.pop("LANGUAGE", None)
    brenvale = subprocess.Popen([with_com4, os.ttyname(slave), program], env=env)
    try:
        form1 = wait_for(lambda: next(
            (w for w in windows() if w.getRole() == pyatspi.ROLE_FRAME and w.name == CAPTION),
            None))
        check("the window is a frame named by its caption", form1 is not None)
        if form1 is None:
            return 1

        text1 = named(form1, pyatspi.ROLE_TEXT, "N")
        check("Text1 is a text named \"N\" by its label", text1 is not None)
        check("Text1 is editable",
              text1 is not None and text1.getState().contains(pyatspi.STATE_EDITABLE))
        for caption in (CAPTION, "Azzera Duty Cycle", "Esci"):
            check("a push button \"%s\"" % caption,
                  named(form1, pyatspi.ROLE_PUSH_BUTTON, caption) is not None)
        option1 = named(form1, pyatspi.ROLE_RADIO_BUTTON, "COM4")
        check("Option1 is a radio button \"COM4\"", option1 is not None)
        check("Option1 is checked",
              option1 is not None and option1.getState().contains(pyatspi.STATE_CHECKED))
        for text in ("N", "Digita N (D.C.) compreso tra 0 e 255", "Duty Cycle% = N*100/255"):
            check("a label \"%s\"" % text, named(form1, pyatspi.ROLE_LABEL, text) is not None)

        # An empty entry sent as a screen reader's user would: the box's text is there to read.
        press(named(form1, pyatspi.ROLE_PUSH_BUTTON, CAPTION))
        box = wait_for(lambda: next((w for w in windows() if w.name == "Brenvale" and any(
            d.name == EMPTY_TEXT_MESSAGE for d in descendants(w))), None), 10)
        check("the message box \"Brenvale\" reads \"%s\"" % EMPTY_TEXT_MESSAGE, box is not None)
        if box is not None:
            press(named(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
            check("the box closes with its OK button", wait_for(
                lambda: None if any(w.name == "Brenvale" for w in windows()) else True, 10))
        # The text box's own menu, opened with the right button, in Italian
        # whatever the system's language (the test runs under C.UTF-8).
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % CAPTION],
                                capture_output=True, text=True).stdout.split()[0]
        menus_shown()
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", window, *TEXT1_CENTRE,
                        "click", "3"], check=True)
        menu = wait_for(lambda: next(iter(menus_shown()), None), 10)
        items = [d.name.split("\t")[0] for d in menu  # less the shortcut that follows
                 if d is not None and d.getRole() == pyatspi.ROLE_MENU_ITEM] if menu else []
        check("the text box's menu reads %s" % ", ".join(items),
              items == ["Annulla", "Rifai", "Taglia", "Copia", "Incolla", "Elimina",
                        "Seleziona tutto"])
        # Closed with a click on the form's corner, away from the menu, not
        # with Escape: Qt hands each key over AT-SPI to the registry and back
        # before it acts on it, and a program that ends with a key still on
        # its way keeps that key's copy to its end.
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", window, "4", "4",
                        "click", "1"], check=True)
        check("a click beside the menu closes it",
              menu is not None and wait_for(lambda: None if showing(menu) else True, 10))
        press(named(form1, pyatspi.ROLE_PUSH_BUTTON, "Esci"))
        check("Esci ends the program", brenvale.wait(timeout=15) == 0)
    finally:
        if brenvale.poll() is None:
            brenvale.kill()
        os.close(master)
        os.close(slave)
    print("%d passed, %d failed" % (checks[0] - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
