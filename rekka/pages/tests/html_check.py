"""Checks a generated page with Python's HTML parser.

usage: html_check.py PAGE_FILE

Prints one line per finding: "error MESSAGE" (a tag closed out of order or
left open), "tag NAME" for every start tag, "href VALUE" and "img VALUE"
(attribute values as a browser reads them, entities decoded), and last
"text DATA" with the page's character data (line breaks as spaces).
"""
import sys
from html.parser import HTMLParser

VOID = {"br", "img", "meta", "link", "hr", "input", "area", "base", "col", "wbr"}


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.hrefs, self.images, self.tags = [], [], [], [], []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        values = dict(attrs)
        if tag == "a" and "href" in values:
            self.hrefs.append(values["href"])
        if tag == "img" and "src" in values:
            self.images.append(values["src"])
        if tag not in VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("unexpected </%s> with open %s" % (tag, self.stack[-3:]))
            if tag in self.stack:
                while self.stack.pop() != tag:
                    pass
            return
        self.stack.pop()

    def handle_data(self, data):
        self.text.append(data)


def main():
    with open(sys.argv[1], "rb") as f:
        page = f.read().decode("utf-8", errors="replace")
    checker = Checker()
    checker.feed(page)
    checker.close()
    if checker.stack:
        checker.errors.append("left open: %s" % checker.stack)
    out = ["error " + e for e in checker.errors]
    out += ["tag " + t for t in checker.tags]
    out += ["href " + h for h in checker.hrefs]
    out += ["img " + i for i in checker.images]
    out.append("text " + "".join(checker.text).replace("\n", " ").replace("\r", " "))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
