#!/usr/bin/env python3
"""The studio's tools on 127.0.0.1: the collector's answers and rows, the report's numbers
from a known set of sessions, and a small tools/balance run of the real game.

    tools_test.py [--game EXE]     without --game the balance case is skipped
"""

import http.client
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME = None


class Collector:
    """tools/collector on a port the system picks, stopped at the end."""

    def __init__(self, db):
        self.proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "collector"),
                                      "--listen", "127.0.0.1:0", "--db", db],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        assert line.startswith("collector listening on http://127.0.0.1:"), line
        self.port = int(line.rsplit(":", 1)[1].split("/")[0])

    def post(self, body, path="/events", headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        c.request("POST", path, body=body.encode() if isinstance(body, str) else body,
                  headers=headers or {"Content-Type": "application/x-ndjson"})
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, (json.loads(data) if data else None)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()
        self.proc.stderr.close()


def event(session, seq, name, params=None, game_time=None):
    e = {"time": "2026-12-24T10:00:00.000Z", "session": session, "seq": seq, "id": "%s-%d" % (session, seq),
         "consent": True, "event": name, "params": params or {}}
    if game_time is not None:
        e["gameTime"] = game_time
    return json.dumps(e)


def rows_of(html, cls):
    """The cells of the table with this class, as lists of text."""
    m = re.search(r'<table class="%s">(.*?)</table>' % re.escape(cls), html, re.S)
    assert m, "no table " + cls
    return [re.findall(r"<td>(.*?)</td>", r) for r in re.findall(r"<tr>(.*?)</tr>", m.group(1), re.S)][1:]


class CollectorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.dir.name, "events.db")
        self.collector = Collector(self.db)

    def tearDown(self):
        self.collector.close()
        self.dir.cleanup()

    def test_a_batch_is_answered_line_for_line_repeats_and_bad_lines_are_not_stored(self):
        lines = [event("s", 1, "MainMenu"), event("s", 2, "Level", {"Start": "1"}, 4.5), "not json",
                 json.dumps({"event": "NoId"}), event("s", 1, "MainMenu")]
        status, reply = self.collector.post("\n".join(lines) + "\n", "/events?source=nightly")
        self.assertEqual(status, 200)
        self.assertEqual(reply, {"received": 5, "stored": 2, "repeats": 1, "rejected": 2})
        # The same batch again, as a device whose answer was lost sends it: nothing new.
        status, reply = self.collector.post("\n".join(lines[:2]))
        self.assertEqual((status, reply["stored"], reply["repeats"]), (200, 0, 2))
        db = sqlite3.connect(self.db)
        rows = db.execute("SELECT id, name, params, game_time, source, received_at FROM events ORDER BY seq").fetchall()
        db.close()
        self.assertEqual([r[:5] for r in rows], [("s-1", "MainMenu", "{}", None, "nightly"),
                                                 ("s-2", "Level", '{"Start":"1"}', 4.5, "nightly")])
        self.assertRegex(rows[0][5], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")

    def test_what_is_not_a_batch_is_refused_and_stores_nothing(self):
        cases = [
            ("/elsewhere", event("s", 1, "MainMenu"), None, 404),
            ("/events", "", {"Content-Length": "99999999"}, 413),
            ("/events?source=" + "x" * 65, event("s", 1, "MainMenu"), None, 400),
            ("/events", "\n".join(event("s", i, "E") for i in range(5001)), None, 413),
        ]
        for path, body, headers, want in cases:
            with self.subTest(path=path[:20], want=want):
                if headers:
                    c = http.client.HTTPConnection("127.0.0.1", self.collector.port, timeout=10)
                    c.putrequest("POST", path)
                    for k, v in headers.items():
                        c.putheader(k, v)
                    c.endheaders()
                    status = c.getresponse().status
                    c.close()
                else:
                    status, _ = self.collector.post(body, path)
                self.assertEqual(status, want)
        db = sqlite3.connect(self.db)
        self.assertEqual(db.execute("SELECT count(*) FROM events").fetchone()[0], 0)
        db.close()


    def test_a_page_on_another_origin_may_post_and_read_the_answer(self):
        # The browser's question before its first post, then the post's own answer.
        cases = [("OPTIONS", "/events", 204), ("OPTIONS", "/elsewhere", 404), ("POST", "/events", 200)]
        for method, path, want in cases:
            with self.subTest(method=method, path=path):
                c = http.client.HTTPConnection("127.0.0.1", self.collector.port, timeout=10)
                body = event("s", 1, "MainMenu") if method == "POST" else None
                c.request(method, path, body=body, headers={"Origin": "http://127.0.0.1:1",
                                                             "Access-Control-Request-Method": "POST",
                                                             "Content-Type": "application/x-ndjson"})
                r = c.getresponse()
                r.read()
                self.assertEqual(r.status, want)
                self.assertEqual(r.getheader("Access-Control-Allow-Origin"), "*")
                if want == 204:
                    self.assertIn("POST", r.getheader("Access-Control-Allow-Methods"))
                    self.assertIn("Content-Type", r.getheader("Access-Control-Allow-Headers"))
                c.close()


class ReportTest(unittest.TestCase):
    """Two sessions whose figures are known, through the collector and the report."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.dir.name, "events.db")
        collector = Collector(self.db)
        a = [event("a", 1, "join_group", {"group_id": "MainMenu"}, 4), event("a", 2, "MainMenu", None, 4),
             event("a", 3, "Level", {"Start": "1"}, 10), event("a", 4, "Level1Start", None, 10),
             event("a", 5, "Level1Success", None, 40), event("a", 6, "Level1Success", None, 41),
             event("a", 7, "VideoForDoubleReward1", None, 45)]
        b = [event("b", 1, "MainMenu", None, 4), event("b", 2, "Rewarded500Coins1", None, 6),
             event("b", 3, "Rewarded500Coins1", None, 8),
             event("b", 4, "Level1Start", None, 5), event("b", 5, "RefillEnergyLevel1", None, 20),
             event("b", 6, "Level1Fail", None, 30),
             event("b", 7, "Level1Start", None, 50), event("b", 8, "Level1Success", None, 200),
             event("b", 9, "Level2Start", None, 210)]
        try:
            for batch in (a, b):
                self.assertEqual(collector.post("\n".join(batch))[0], 200)
        finally:
            collector.close()

    def tearDown(self):
        self.dir.cleanup()

    def report(self, *extra):
        out = os.path.join(self.dir.name, "report.html")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "report"), "--db", self.db, "--out", out]
                       + list(extra), check=True)
        with open(out, encoding="utf-8") as f:
            return f.read()

    def test_the_figures_of_known_sessions(self):
        page = self.report("--no-plots")
        funnel = dict(rows_of(page, "funnel"))
        self.assertEqual({k: funnel[k] for k in ("game started", "main menu", "won a mission", "start 1", "won 1",
                                                 "lost 1", "start 2", "won 2")},
                         {"game started": "2", "main menu": "2", "won a mission": "2", "start 1": "2", "won 1": "2",
                          "lost 1": "1", "start 2": "1", "won 2": "0"})
        # Mission 1: three attempts (a repeated success counts once), wins in 30 s and 150 s of
        # game time: 87.5 % and 37.5 % of the 240 s left, three stars and one.
        missions = rows_of(page, "missions")
        self.assertEqual(missions[0], ["all", "1", "3", "2", "1", "0", "67 %", "90.0 s", "2.00", "1 / 0 / 1 / 0"])
        self.assertEqual(missions[1], ["all", "2", "1", "0", "0", "1", "0 %", "–", "–", "0 / 0 / 0 / 0"])
        self.assertEqual(rows_of(page, "videos"), [["500 coins (main menu)", "2"], ["health refill (mission)", "1"],
                                                   ["double reward (mission won)", "1"]])
        self.assertNotIn("<img", page)

    def test_plots_are_in_the_page_itself(self):
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            self.skipTest("python3-matplotlib is not installed")
        page = self.report()
        self.assertGreaterEqual(page.count('<img alt="" src="data:image/png;base64,'), 6)


def balance_module():
    import importlib.machinery
    import importlib.util
    loader = importlib.machinery.SourceFileLoader("balance", os.path.join(ROOT, "tools", "balance"))
    spec = importlib.util.spec_from_loader("balance", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


class BalanceScriptTest(unittest.TestCase):
    """The scripted player's plan for a mission, written before the game runs."""

    @classmethod
    def setUpClass(cls):
        cls.b = balance_module()
        cls.layouts = cls.b.mission_layout(os.path.join(ROOT, "content"))

    def script(self, index, layout=None, skill="expert"):
        import random
        return self.b.player_script(index, layout or self.layouts[index], skill, random.Random(7)).splitlines()

    def test_the_sniper_missions_are_played_with_the_rifle_a_player_who_got_there_could_buy(self):
        # Coins: the first start's 1000 and the rewards of every mission before (1000, 1500, ...).
        for index, coins in ((5, 11000), (18, 95500)):
            with self.subTest(mission=index + 1):
                lines = self.script(index)
                screen = lines[lines.index('until-scene "Weapon Selection" 60'):]
                self.assertEqual(lines[lines.index('until-scene "Weapon Selection" 60') - 1],
                                 "setting Money float %d" % coins)
                self.assertEqual(screen[1:10], ['click "Canvas/Next Button"'] * 6 +
                                 ["expect @GameManager GameManager gunNumber 6", 'click "Canvas/Buy Button"',
                                  'click "Canvas/Select Button"'])
                self.assertEqual(lines.count("player aim on"), len(self.layouts[index]["route"]))
                aims = {l for l in lines if l.startswith("player look-at")}
                self.assertFalse([a for a in aims if "/Enemies/" in a], "no guard aimed at by his name")
                self.assertIn('player look-at "@EnemyHitZone"', aims)

    def test_other_missions_keep_the_starting_gun_and_aim_by_name(self):
        lines = self.script(2)
        self.assertFalse([l for l in lines if l.startswith("setting Money") or "Buy Button" in l or "Next Button" in l])
        self.assertIn('player look-at "Levels/Level 3/Enemies/Enemy 1/Head"', lines)

    def test_a_scope_mission_the_player_cannot_pay_for_or_out_of_route_order_falls_back(self):
        poor = dict(self.layouts[5], coins=9999)
        lines = self.script(5, poor)
        self.assertFalse([l for l in lines if "Buy Button" in l or l.startswith("setting Money")])
        # Three body hits with the pistol against one with the rifle.
        self.assertEqual(self.b.body_hits_to_drop(self.b.STARTING_GUN), 3)
        self.assertEqual(self.b.body_hits_to_drop(self.b.SCOPE_RIFLE), 1)
        route = [dict(stop) for stop in self.layouts[5]["route"]]
        route[0]["targets"], route[1]["targets"] = route[1]["targets"], route[0]["targets"]
        lines = self.script(5, dict(self.layouts[5], route=route))
        self.assertIn('player look-at "Levels/Level 6/Enemies/Enemy 2/Head"', lines)
        self.assertNotIn('player look-at "@EnemyHitZone"', lines)

    def test_misses_go_into_the_ground_at_the_stop_never_toward_another_guard(self):
        lines = self.script(18, skill="novice")
        aims = [l for l in lines if l.startswith("player look-at")]
        misses = [a for a in aims if "@" not in a]
        self.assertTrue(misses, "a novice misses some")
        self.assertTrue(all("/Route/Stop " in a for a in misses), misses)


class BalanceTest(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("SS_TEST_GAME"):
            self.skipTest("needs the game: --game EXE")

    def balance(self, out, missions, skills):
        """One run a mission a skill of the real game, into OUT."""
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "balance"), "--game",
                        os.environ["SS_TEST_GAME"], "--runs", "1", "--missions", missions, "--skills",
                        skills, "--jobs", "2", "--no-plots", "--out", out],
                       check=True, stdout=subprocess.DEVNULL, timeout=280)

    def test_a_small_run_plays_each_mission_at_each_skill_and_reports_it(self):
        with tempfile.TemporaryDirectory() as d:
            self.balance(d, "2,3", "novice,expert")
            db = sqlite3.connect(os.path.join(d, "events.db"))
            runs = db.execute("SELECT source, name, count(DISTINCT session) FROM events WHERE name LIKE 'Level_Start'"
                              " GROUP BY source, name ORDER BY source, name").fetchall()
            ended = db.execute("SELECT count(DISTINCT session) FROM events WHERE name LIKE 'Level_Success'"
                               " OR name LIKE 'Level_Fail'").fetchone()[0]
            db.close()
            self.assertEqual(runs, [("expert", "Level2Start", 1), ("expert", "Level3Start", 1),
                                    ("novice", "Level2Start", 1), ("novice", "Level3Start", 1)])
            self.assertEqual(ended, 4, "every run ends its mission, won or lost")
            with open(os.path.join(d, "report.html"), encoding="utf-8") as f:
                page = f.read()
            self.assertEqual([r[:3] for r in rows_of(page, "missions")],
                             [["novice", "2", "1"], ["novice", "3", "1"], ["expert", "2", "1"], ["expert", "3", "1"]])

    def test_an_expert_wins_both_sniper_missions_through_the_scope(self):
        with tempfile.TemporaryDirectory() as d:
            self.balance(d, "6,19", "expert")
            db = sqlite3.connect(os.path.join(d, "events.db"))
            won = db.execute("SELECT name FROM events WHERE name LIKE 'Level%Success' ORDER BY name").fetchall()
            db.close()
            self.assertEqual(won, [("Level19Success",), ("Level6Success",)])


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--game":
        os.environ["SS_TEST_GAME"] = sys.argv[2]
        del sys.argv[1:3]
    unittest.main(verbosity=2)
