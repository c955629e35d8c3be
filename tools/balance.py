#!/usr/bin/python3
"""Tables and picture of a balance run (tools/balance.sh).

balance.py REPORTS ASSETS DOCS MATCHES SEEDS reads REPORTS/<skill>-<seed>.json (match
reports of the autopilot) and the shop's data under ASSETS, and writes DOCS/balance.md and
DOCS/balance.png.
"""
import json
import math
import os
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SKILLS = ["novice", "median", "expert"]
COLOURS = {"novice": "#d9822b", "median": "#3b7dd8", "expert": "#2e9e5b"}
# The weapon types in the game's order.
WEAPONS = ["AR", "Bazooka", "Shotgun", "HandGun", "Smg", "Sniper", "Knife", "Axe", "CrossBow"]
START_COINS = 20


def wilson(won, n, z=1.96):
    """The 95 % interval of a rate won / n."""
    if n == 0:
        return 0.0, 0.0
    p = won / n
    centre = (p + z * z / (2 * n)) / (1 + z * z / n)
    half = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n)
    return max(0.0, centre - half), min(1.0, centre + half)


def read_reports(folder, seeds):
    runs = {}
    for skill in SKILLS:
        runs[skill] = []
        for seed in range(1, seeds + 1):
            with open(os.path.join(folder, f"{skill}-{seed}.json")) as f:
                report = json.load(f)
            if report.get("skill") != skill:
                sys.exit(f"balance: {skill}-{seed}.json names the skill {report.get('skill')!r}")
            runs[skill].append(report)
    return runs


def load(assets, name):
    with open(os.path.join(assets, name + ".json")) as f:
        return json.load(f)


def shop_prices(assets):
    """What the shop sells: [(kind, name, price)], and what it does not: [(kind, name)]."""
    manager = load(assets, "templates/GameManager")
    sold, unsold = [], []

    def walk(node):
        for component in node.get("components", []):
            if component.get("type") == "ShopsManager":
                for shop in component["shops"]:
                    kind = "skin" if shop["shopType"] == "PlayerSkin" else "weapon"
                    for path in shop["items"]:
                        item = load(assets, path)
                        name = os.path.basename(path)
                        if item.get("isFree", False):
                            continue
                        if item.get("buyOption", "Wallet") != "Wallet":
                            unsold.append((kind, name))
                        else:
                            sold.append((kind, name, item.get("cost", 20)))
            if component.get("type") == "UpgradeSystem":
                for up in component["items"]:
                    low, high = up.get("minAmount", 10), up.get("maxAmount", 100)
                    amount = min(max(up.get("startAmount", 20), low), high)
                    step, cost, rise = up.get("upgradeAmount", 10), up.get("costPerUpgrade", 5), up.get("costRisePerUpgrade", 0)
                    k = 0
                    while amount < high and step > 0:
                        sold.append(("upgrade", f"{up['itemType']} {amount}→{min(amount + step, high)}", max(0, cost + rise * k)))
                        amount = min(amount + step, high)
                        k += 1
        for child in node.get("children", []):
            walk(child)

    walk(manager)
    return sold, unsold


def percent(x):
    return f"{100 * x:.0f} %"


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    reports, assets, docs = sys.argv[1], sys.argv[2], sys.argv[3]
    matches, seeds = int(sys.argv[4]), int(sys.argv[5])
    runs = read_reports(reports, seeds)
    sold, unsold = shop_prices(assets)
    total = sum(price for _, _, price in sold)

    summary, by_weapon, wallets = {}, {}, {}
    for skill in SKILLS:
        played = [m for r in runs[skill] for m in r["matches"]]
        rounds = [rd for m in played for rd in m["rounds"]]
        earned = [m["coinsAfter"] - m["coinsBefore"] for m in played]
        # Matches until the wallet (nothing spent) holds the whole shop, per seed.
        to_buy = []
        for r in runs[skill]:
            reached = next((i + 1 for i, m in enumerate(r["matches"]) if m["coinsAfter"] >= total), None)
            to_buy.append(reached)
        wallets[skill] = [[START_COINS] + [m["coinsAfter"] for m in r["matches"]] for r in runs[skill]]
        summary[skill] = {
            "matches": len(played),
            "won": sum(m["result"] == "win" for m in played) / max(1, len(played)),
            "rounds": len(rounds),
            "roundsWon": sum(rd["winner"] == "player" for rd in rounds) / max(1, len(rounds)),
            "mean": statistics.mean(rd["seconds"] for rd in rounds) if rounds else 0.0,
            "longest": max((rd["seconds"] for rd in rounds), default=0.0),
            "coins": statistics.mean(earned) if earned else 0.0,
            "toBuy": to_buy,
        }
        by_weapon[skill] = {}
        for w in WEAPONS:
            these = [rd for rd in rounds if rd["weapon"] == w]
            won = sum(rd["winner"] == "player" for rd in these)
            by_weapon[skill][w] = {
                "n": len(these),
                "won": won,
                "rate": won / len(these) if these else 0.0,
                "interval": wilson(won, len(these)),
                "seconds": [rd["seconds"] for rd in these],
            }

    def buy_text(to_buy):
        got = [n for n in to_buy if n is not None]
        if not got:
            return f"more than {matches}"
        text = f"{statistics.median(got):.0f} ({min(got)}–{max(got)})"
        if len(got) < len(to_buy):
            text += f", {len(to_buy) - len(got)} seeds more than {matches}"
        return text

    md = ["# Balance", "",
          f"`tools/balance.sh {matches} {seeds}`: each skill of the autopilot plays {matches} matches on each of "
          f"seeds 1–{seeds}, from a fresh store, on the shipped data. Intervals are 95 % (Wilson).", "",
          "## By skill", "",
          "| skill | matches | matches won | rounds won | mean round | longest round | coins per match | matches to buy everything |",
          "|---|---|---|---|---|---|---|---|"]
    for skill in SKILLS:
        s = summary[skill]
        md.append(f"| {skill} | {s['matches']} | {percent(s['won'])} | {percent(s['roundsWon'])} | {s['mean']:.1f} s | "
                  f"{s['longest']:.1f} s | {s['coins']:.0f} | {buy_text(s['toBuy'])} |")
    for skill in SKILLS:
        md += ["", f"## Rounds by weapon: {skill}", "",
               "| weapon | rounds | rounds won by the player | 95 % interval | mean round | longest round |",
               "|---|---|---|---|---|---|"]
        for w in WEAPONS:
            b = by_weapon[skill][w]
            lo, hi = b["interval"]
            mean = f"{statistics.mean(b['seconds']):.1f} s" if b["seconds"] else "–"
            longest = f"{max(b['seconds']):.1f} s" if b["seconds"] else "–"
            md.append(f"| {w} | {b['n']} | {percent(b['rate'])} | {percent(lo)}–{percent(hi)} | {mean} | {longest} |")
    md += ["", "## The shop against the coins", "",
           f"Everything for sale costs {total} coins: "
           + ", ".join(f"{kind}s {sum(p for k, _, p in sold if k == kind)}" for kind in ("skin", "weapon", "upgrade")) + ".", ""]
    md += ["| item | price |", "|---|---|"]
    md += [f"| {kind} {name} | {price} |" for kind, name, price in sold]
    md += [f"| {kind} {name} | not for sale |" for kind, name in unsold]
    marks = [n for n in (1, 5, 10, 20, 30, 40, 50, 75, 100) if n <= matches]
    md += ["", "Coins in the wallet after n matches, nothing spent (mean over the seeds):", "",
           "| skill | " + " | ".join(f"{n}" for n in marks) + " |", "|---|" + "---|" * len(marks)]
    for skill in SKILLS:
        means = [statistics.mean(w[n] for w in wallets[skill]) for n in marks]
        md.append(f"| {skill} | " + " | ".join(f"{m:.0f}" for m in means) + " |")
    os.makedirs(docs, exist_ok=True)
    with open(os.path.join(docs, "balance.md"), "w") as f:
        f.write("\n".join(md) + "\n")

    # The picture.
    fig, (top, middle, bottom) = plt.subplots(3, 1, figsize=(11, 13), gridspec_kw={"height_ratios": [1, 1, 0.8]})
    width = 0.26
    xs = range(len(WEAPONS))
    top.axhspan(35, 65, color="#e8e8e8", zorder=0, label="target for median: 35–65 %")
    for i, skill in enumerate(SKILLS):
        rates = [100 * by_weapon[skill][w]["rate"] for w in WEAPONS]
        low = [100 * (by_weapon[skill][w]["rate"] - by_weapon[skill][w]["interval"][0]) for w in WEAPONS]
        high = [100 * (by_weapon[skill][w]["interval"][1] - by_weapon[skill][w]["rate"]) for w in WEAPONS]
        top.errorbar([x + (i - 1) * width for x in xs], rates, yerr=[low, high], fmt="o", capsize=3,
                     color=COLOURS[skill], label=f"{skill} ({percent(summary[skill]['won'])} of matches won)")
    top.axhline(50, color="#999999", linewidth=0.8)
    top.set_xticks(list(xs), WEAPONS)
    top.set_ylim(0, 100)
    top.set_ylabel("rounds won by the player, %")
    top.set_title(f"Round win rate per weapon with its 95 % interval ({seeds} seeds × {matches} matches per skill)")
    top.legend(loc="lower left", fontsize=8, ncol=2)

    middle.axhspan(6, 20, color="#e8e8e8", zorder=0, label="target mean for median: 6–20 s")
    for i, skill in enumerate(SKILLS):
        data = [by_weapon[skill][w]["seconds"] or [0.0] for w in WEAPONS]
        box = middle.boxplot(data, positions=[x + (i - 1) * width for x in xs], widths=width * 0.85,
                             patch_artist=True, showfliers=True, flierprops={"markersize": 2},
                             medianprops={"color": "black"})
        for patch in box["boxes"]:
            patch.set_facecolor(COLOURS[skill])
            patch.set_alpha(0.7)
    middle.plot([], [], color="#777777", linewidth=6, alpha=0.7, label="box: middle half; whiskers: 1.5 × its height")
    middle.axhline(60, color="#c0392b", linewidth=0.8, linestyle="--", label="no round over 60 s")
    middle.set_xticks(list(xs), WEAPONS)
    middle.set_ylabel("round length, game seconds")
    middle.set_title("Round lengths per weapon (novice, median, expert from left to right)")
    middle.legend(loc="upper left", fontsize=8)

    for skill in SKILLS:
        curve = [statistics.mean(w[n] for w in wallets[skill]) for n in range(matches + 1)]
        bottom.plot(range(matches + 1), curve, color=COLOURS[skill], label=f"{skill}: {summary[skill]['coins']:.0f} coins a match")
    bottom.axhline(total, color="black", linestyle="--", linewidth=0.8, label=f"the whole shop: {total} coins")
    bottom.set_xlabel("matches played")
    bottom.set_ylabel("coins earned (nothing spent)")
    bottom.set_title("Coins against the price of everything in the shop")
    bottom.legend(loc="upper left", fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(docs, "balance.png"), dpi=80, metadata={"Software": None})


if __name__ == "__main__":
    main()
