# Prints a compound file's tree as JSON, read by olefile (an independent reader), which is
# told to refuse any structural defect.
import hashlib, json, sys
import olefile

def main(path):
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    out = {"root_clsid": ole.root.clsid, "entries": {}}
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(entry)
        kind = ole.get_type(entry)
        item = {"type": "storage" if kind == olefile.STGTY_STORAGE else "stream"}
        if kind == olefile.STGTY_STORAGE:
            item["clsid"] = ole.getclsid(entry)
        else:
            data = ole.openstream(entry).read()
            item["size"] = len(data)
            item["hex"] = data.hex() if len(data) <= 64 else hashlib.sha256(data).hexdigest()
        out["entries"][name] = item
    ole.close()
    print(json.dumps(out, sort_keys=True))

if __name__ == "__main__":
    main(sys.argv[1])
