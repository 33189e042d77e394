"""The writer's article texts: a header of `key: value` lines, a line
`---`, then the body with light markup (## subheading, > quote, * bullet,
VERDICT: line, indented examples)."""

import os
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIR = os.path.join(HERE, "articles")


@dataclass
class Article:
    tag: str
    number: int
    title: str
    author: str
    description: str
    body: list = field(default_factory=list)

    @property
    def name(self):
        return f"{self.tag}-{self.number}"


def load(tag, number, directory=None):
    path = os.path.join(directory or DEFAULT_DIR, f"{tag}-{number}.txt")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    head, sep, body = text.partition("\n---\n")
    if not sep:
        raise ValueError(f"{path}: no '---' line after the header")
    fields = {}
    for line in head.splitlines():
        if line.strip():
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    for key in ("title", "author", "description"):
        if key not in fields:
            raise ValueError(f"{path}: header lacks '{key}:'")
    lines = body.rstrip("\n").split("\n") if body.strip() else []
    while lines and not lines[-1].strip():
        lines.pop()
    return Article(tag, number, fields["title"], fields["author"], fields["description"],
                   [l.rstrip() for l in lines])
