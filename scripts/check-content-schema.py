#!/usr/bin/env python3
"""Validates content files against the content schema (docs/content.schema.json, written by
`runner components --schema`) with Debian's python3-jsonschema, as an editor would.

    scripts/check-content-schema.py [--schema FILE] FILE...

Prints one line per problem, "file: /json/pointer: reason", the pointer naming the member
at fault (for a member the schema does not know, that member); exits 1 when there is any,
2 on a wrong command line or an unreadable file.
"""
import argparse
import json
import os
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("check-content-schema: python3-jsonschema is not installed "
             "(scripts/install-deps.sh installs it)")


def pointer(parts):
    return "".join("/" + str(p).replace("~", "~0").replace("/", "~1") for p in parts)


def problems(validator, document):
    for error in sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path)):
        path = list(error.absolute_path)
        if error.validator == "additionalProperties" and isinstance(error.instance, dict):
            known = error.schema.get("properties", {})
            for key in sorted(k for k in error.instance if k not in known):
                yield pointer(path + [key]), "unknown member"
            continue
        yield pointer(path), error.message


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--schema", default=os.path.join(here, "..", "docs", "content.schema.json"))
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    try:
        with open(args.schema, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft7Validator.check_schema(schema)
    except (OSError, ValueError, jsonschema.SchemaError) as e:
        print(f"check-content-schema: {args.schema}: {e}", file=sys.stderr)
        return 2
    validator = jsonschema.Draft7Validator(schema)
    found = 0
    for name in args.files:
        try:
            with open(name, encoding="utf-8") as f:
                document = json.load(f)
        except (OSError, ValueError) as e:
            print(f"check-content-schema: {name}: {e}", file=sys.stderr)
            return 2
        for where, reason in problems(validator, document):
            print(f"{name}: {where}: {reason}")
            found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
