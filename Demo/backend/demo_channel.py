"""What the demo backend serves: the demo channels' REST records and the overlay records the
broadcaster writes to the realtime database.

Two channels:
  "demo"      live: the sliding live playlist, live status and overlays in the realtime database
  "demo-vod"  on demand: the same video as a finished playlist, no overlays

The match is Riverside (home) against Harbour (away); the pictures named here are drawn at build
time (Demo/media).
"""

CHANNEL_ID = "demo"
VOD_CHANNEL_ID = "demo-vod"
LIVE_STREAM_ID = "demo-live"
VOD_STREAM_ID = "demo-vod-stream"
POLL_ID = "demo-poll"
CHOICES = [("home", "Riverside"), ("away", "Harbour")]

OWNER = {"_id": "demo-owner", "displayName": "Orvane Sports"}
PLATFORM = {"id": "orvane", "name": "Orvane", "type": "video/orvane"}


def _stream(api, stream_id, channel_id, live):
    path = "/media/live/playlist.m3u8" if live else "/media/vod/playlist.m3u8"
    return {"_id": stream_id, "src": api + path, "name": "Riverside v Harbour" if live else "Riverside v Harbour (replay)",
            "channel": channel_id, "live": live, "vod": not live, "platform": PLATFORM, "user": OWNER}


def channel(api, channel_id):
    """The channel record, or None for an unknown id."""
    if channel_id not in (CHANNEL_ID, VOD_CHANNEL_ID):
        return None
    live = channel_id == CHANNEL_ID
    stream_id = LIVE_STREAM_ID if live else VOD_STREAM_ID
    return {"_id": channel_id, "name": "Orvane Sports" if live else "Orvane Sports Replay",
            "thumbnail": {"url": api + "/images/cover.png"}, "banner": {"url": api + "/images/cover.png"},
            "timelineEnabled": True, "container": {"width": 1280, "height": 720}, "user": OWNER,
            "live": _stream(api, stream_id, channel_id, live)}


def stream(api, channel_id, stream_id):
    record = channel(api, channel_id)
    if record is None or record["live"]["_id"] != stream_id:
        return None
    return record["live"]


def configuration(api, channel_id):
    record = channel(api, channel_id)
    if record is None:
        return None
    current = record["live"]
    return {"channelId": channel_id, "online": True, "live": current["live"], "src": current["src"],
            "type": PLATFORM["type"], "streamId": current["_id"],
            "poster": {"loading": {"url": api + "/images/cover.png", "title": "Riverside v Harbour"}}}


def poll(votes):
    """The REST poll with the votes counted so far (choice id -> count)."""
    total = sum(votes.values())
    return {"_id": POLL_ID, "type": "head-to-head", "name": "Match poll", "question": "Who wins tonight?",
            "active": True,
            "choices": [{"_id": choice, "text": text, "votes": votes.get(choice, 0), "vote": votes.get(choice, 0),
                         "totalVotes": votes.get(choice, 0)} for choice, text in CHOICES],
            "totalVotes": total}


def live_status():
    return {"id": LIVE_STREAM_ID, "live": True}


def _hotspot(left, top, width, height, image_url, **extra):
    hotspot = {"position": {"left": left, "top": top}, "size": {"width": width, "height": height},
               "properties": {"opacity": 100, "behaviourOnEnter": "fade_in", "behaviourOnExit": "fade_out",
                              "behaviourOnClick": "open_url"}}
    if image_url:
        hotspot["assets"] = {"images": [{"_id": image_url.rsplit("/", 1)[-1], "url": image_url,
                                         "type": "image/png"}]}
    hotspot.update(extra)
    return hotspot


def _overlay(overlay_id, name, kind, hotspot, **extra):
    record = {"id": overlay_id, "name": name, "enabled": True, "live": True, "goLiveAt": False, "start": 0,
              "stayLiveFor": False, "duration": 0, "goLiveEvery": False, "type": {"name": kind},
              "user": {"_id": OWNER["_id"]}, "data": {"hotspotIndex": 0, "hotspots": [hotspot]}}
    record.update(extra)
    return record


# Where each overlay sits, in percent of the player (left, top, width, height), clear of the score
# bug the video shows in its top-left corner; the poll's height follows from its content.
PLACES = {
    "watermark": (87, 4, 10, 10),
    "image": (3, 16, 18, 16),
    "image-moved": (3, 40, 18, 16),
    "banner": (5, 80, 60, 12),
    "poll": (62, 16, 34, 0),
}


def watermark(api):
    return _overlay("demo-watermark", "Channel watermark", "Image",
                    _hotspot(*PLACES["watermark"], api + "/images/watermark.png"))


def image(api, changed=False):
    """The sponsor's logo; the broadcaster's change moves it down and shows the next sponsor."""
    place = PLACES["image-moved"] if changed else PLACES["image"]
    picture = "image-b" if changed else "image-a"
    return _overlay("demo-image", "Sponsor logo", "Image", _hotspot(*place, api + f"/images/{picture}.png"))


def banner(api):
    """The lower third, with a close button in its top-right corner."""
    dismiss = {"enable": True, "position": "right_top", "stradling": "inside", "style": "icon"}
    return _overlay("demo-banner", "Lower third", "Banner",
                    _hotspot(*PLACES["banner"], api + "/images/banner.png", dismiss=dismiss))


# The poll's colours. Every text stands out from what is behind it by a contrast ratio of at least
# 4.5 : 1: the title (gold) and the leading result (in the title's colour) on the panel; the
# other result (white, the SDK's choice) on the panel; "VOTE NOW" and "VOTE" (body colour) on the
# buttons; the clubs' names (body colour) on the darkened foot of their pictures; "OR" (body
# colour) on its disc, which the SDK fills with the panel's colour 0.2 darker in lightness: the
# panel is light enough for that to be a deep indigo of its own between the clubs, not black.
POLL_COLOURS = {
    "panel": "#4030A0",
    "title": "#FFC629",
    "body": "#FFFFFF",
    "button": "#C8102E",
}

# The poll's fonts, by family (the SDK looks each up as its own font file: the family without its
# blanks, then "-Regular"). The body's condensed face draws "OR", the buttons' text and the results
# larger in the room the poll gives them.
POLL_FONTS = {
    "body": "Roboto Condensed",
    "title": "Roboto",
}


def head_to_head_poll(api):
    styling = {
        "state": "collapsed",
        "timelimit": {"enable": False, "seconds": 0},
        "primarySponsor": {"show": False},
        "secondarySponsor": {"show": False},
        "background": {"color": POLL_COLOURS["panel"], "gradient": False},
        "bodyAndButton": {"color": POLL_COLOURS["body"], "family": POLL_FONTS["body"]},
        "buttons": {"border": {"thickness": 2, "color": POLL_COLOURS["title"], "gradient": False, "roundCorners": True},
                    "tint": {"color": POLL_COLOURS["button"], "opacity": 100}},
        "title": {"text": "Who wins tonight?", "color": POLL_COLOURS["title"], "size": 20, "family": POLL_FONTS["title"],
                  "gradient": False},
        "leftentry": {"title": CHOICES[0][1], "image": {"url": api + "/images/home.png"}, "votes": 0},
        "rightentry": {"title": CHOICES[1][1], "image": {"url": api + "/images/away.png"}, "votes": 0},
    }
    hotspot = _hotspot(*PLACES["poll"], None, poll=styling)
    hotspot["properties"]["behaviourOnEnter"] = "specific-animation-h2h_enter_default"
    hotspot["properties"]["behaviourOnExit"] = "specific-animation-h2h_exit_default"
    return _overlay("demo-poll-overlay", "Match poll", "Head-to-Head Poll", hotspot,
                    poll={"_id": POLL_ID, "choices": [{"_id": choice, "text": text} for choice, text in CHOICES]})
