"""What the demo backend serves: the demo channels' REST records and the overlay records the
broadcaster writes to the realtime database.

Two channels:
  "demo"      live: the sliding live playlist, live status and overlays in the realtime database
  "demo-vod"  on demand: the same video as a finished playlist, no overlays
"""

CHANNEL_ID = "demo"
VOD_CHANNEL_ID = "demo-vod"
LIVE_STREAM_ID = "demo-live"
VOD_STREAM_ID = "demo-vod-stream"
POLL_ID = "demo-poll"
CHOICES = [("home", "Home"), ("away", "Away")]

OWNER = {"_id": "demo-owner", "displayName": "Orvane Demo Broadcaster"}
PLATFORM = {"id": "orvane", "name": "Orvane", "type": "video/orvane"}


def _stream(api, stream_id, channel_id, live):
    path = "/media/live/playlist.m3u8" if live else "/media/vod/playlist.m3u8"
    return {"_id": stream_id, "src": api + path, "name": "Demo live" if live else "Demo replay",
            "channel": channel_id, "live": live, "vod": not live, "platform": PLATFORM, "user": OWNER}


def channel(api, channel_id):
    """The channel record, or None for an unknown id."""
    if channel_id not in (CHANNEL_ID, VOD_CHANNEL_ID):
        return None
    live = channel_id == CHANNEL_ID
    stream_id = LIVE_STREAM_ID if live else VOD_STREAM_ID
    return {"_id": channel_id, "name": "Orvane Demo" if live else "Orvane Demo Replay",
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
            "poster": {"loading": {"url": api + "/images/cover.png", "title": "Loading the demo"}}}


def poll(votes):
    """The REST poll with the votes counted so far (choice id -> count)."""
    total = sum(votes.values())
    return {"_id": POLL_ID, "type": "head-to-head", "name": "Demo poll", "question": "Who wins tonight?",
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


# Where each overlay sits, in percent of the player (left, top, width, height). The end-to-end
# test reads these to know where to look for an overlay's colour and where to tap.
PLACES = {
    "watermark": (88, 4, 8, 8),
    "image": (4, 6, 20, 20),
    "image-moved": (4, 30, 20, 20),
    "banner": (10, 82, 56, 11),
    "poll": (62, 16, 34, 0),
}


def watermark(api):
    return _overlay("demo-watermark", "Demo watermark", "Image",
                    _hotspot(*PLACES["watermark"], api + "/images/watermark.png"))


def image(api, changed=False):
    place = PLACES["image-moved"] if changed else PLACES["image"]
    picture = "image-b" if changed else "image-a"
    return _overlay("demo-image", "Sponsor picture", "Image", _hotspot(*place, api + f"/images/{picture}.png"))


def banner(api):
    dismiss = {"enable": True, "position": "right_top", "stradling": "inside", "style": "icon_with_text"}
    return _overlay("demo-banner", "Demo banner", "Banner",
                    _hotspot(*PLACES["banner"], api + "/images/banner.png", dismiss=dismiss))


def head_to_head_poll(api):
    styling = {
        "state": "collapsed",
        "timelimit": {"enable": False, "seconds": 0},
        "primarySponsor": {"show": False},
        "secondarySponsor": {"show": False},
        "background": {"color": "#F2C200", "gradient": False},
        "bodyAndButton": {"color": "#202020", "family": "Roboto-Regular"},
        "buttons": {"border": {"thickness": 2, "color": "#FFFFFF", "gradient": False, "roundCorners": True},
                    "tint": {"color": "#202020", "opacity": 80}},
        "title": {"text": "Who wins tonight?", "color": "#202020", "size": 20, "family": "Roboto-Bold",
                  "gradient": False},
        "leftentry": {"title": "Home", "image": {"url": api + "/images/home.png"}, "votes": 0},
        "rightentry": {"title": "Away", "image": {"url": api + "/images/away.png"}, "votes": 0},
    }
    hotspot = _hotspot(*PLACES["poll"], None, poll=styling)
    hotspot["properties"]["behaviourOnEnter"] = "specific-animation-h2h_enter_default"
    hotspot["properties"]["behaviourOnExit"] = "specific-animation-h2h_exit_default"
    return _overlay("demo-poll-overlay", "Demo head-to-head poll", "Head-to-Head Poll", hotspot,
                    poll={"_id": POLL_ID, "choices": [{"_id": choice, "text": text} for choice, text in CHOICES]})
