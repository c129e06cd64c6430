"""The host settings files the SDK reads, pointed at a demo backend.

    host_settings.py DIR [API_URL DATABASE_URL COLLECTOR_URL]

writes OrvaneTVSDKNetwork.plist (REST host and asset host), OrvaneSDKFirebase.plist (database
URL) and OrvaneTVSDKKeen.plist (where analytics events go) into DIR; without addresses, for a
backend on its default ports. Demo/settings holds the files for the default ports.
"""
import os
import sys
from xml.sax.saxutils import escape

DEFAULTS = ("http://127.0.0.1:8710", "http://127.0.0.1:8711?ns=demo", "http://127.0.0.1:8712")


def _plist(entries):
    body = "".join(f"\t<key>{escape(key)}</key>\n\t<string>{escape(value)}</string>\n" for key, value in entries)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            f'<plist version="1.0">\n<dict>\n{body}</dict>\n</plist>\n')


def files(api_url, database_url, collector_url):
    return {
        "OrvaneTVSDKNetwork.plist": _plist([
            ("API_Host_Environment", "Demo_API_Host"),
            ("Host_Environment", "Demo_Host"),
            ("Demo_API_Host", api_url),
            ("Demo_Host", api_url),
        ]),
        "OrvaneSDKFirebase.plist": _plist([
            ("OTV_FIREBASE_API_KEY", "demo-api-key"),
            ("OTV_FIREBASE_BUNDLE_ID", "tv.orvane.demo"),
            ("OTV_FIREBASE_CLIENT_ID", "demo-client"),
            ("OTV_FIREBASE_GCM_SENDER_ID", "0"),
            ("OTV_FIREBASE_PROJECT_ID", "demo"),
            ("OTV_FIREBASE_GOOGLE_APP_ID", "1:0:linux:demo"),
            ("OTV_FIREBASE_DATABASE_URL", database_url),
            ("OTV_FIREBASE_STORAGE_BUCKET", "demo"),
        ]),
        "OrvaneTVSDKKeen.plist": _plist([
            ("Base_Url_Environment", "Demo_Collector"),
            ("Demo_Collector", collector_url),
        ]),
    }


def write(directory, api_url, database_url, collector_url):
    os.makedirs(directory, exist_ok=True)
    for name, text in files(api_url, database_url, collector_url).items():
        # Whole or not at all, for an app that reads the folder meanwhile.
        path = os.path.join(directory, name)
        with open(path + ".part", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".part", path)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 5):
        sys.exit(__doc__)
    write(sys.argv[1], *(sys.argv[2:] if len(sys.argv) == 5 else DEFAULTS))
