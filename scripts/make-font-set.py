#!/usr/bin/python3
"""Writes COUNT copies of one TrueType font into a folder, each with family
and full names of its own, so that the settings window can be measured on a
machine with many font families:  make-font-set.py SOURCE.ttf FOLDER COUNT

The copies are cut to Latin-1 (about 20 KiB each) and keep the source's code
page ranges, so Wine reports each family once per character set, as it does
for real fonts. Needs python3-fonttools (Debian), hence /usr/bin/python3."""
import logging
import os
import sys
import tempfile

from fontTools import subset
from fontTools.ttLib import TTFont

# Two words a name, as in most real families; 40 x 40 distinct names, listed
# in no particular order of length so that the names' lengths vary.
FIRST = ("Alder Birch Cedar Dune Ember Fennel Garnet Harbor Iris Juniper Kestrel Linden Marrow Nettle Onyx "
         "Pewter Quill Rowan Saffron Thistle Umber Vale Willow Yarrow Zephyr Amber Basalt Cobalt Drift Flint "
         "Gorse Heather Indigo Jasper Kelp Loam Moss Nimbus Ochre Quartz").split()
SECOND = ("Sans Serif Text Display Mono Grotesk Script Slab Book Caption Condensed Rounded Stencil Gothic Antiqua "
          "Humanist Titling Poster Hand Chancery Pro Neue Light Heavy Wide Narrow Round Sharp Ink Press Type Letter "
          "Roman Italic Deco Modern Classic Serial Note Score").split()


def family_names(count):
    names = [f"{a} {b}" for a in FIRST for b in SECOND]
    if count > len(names):
        names += [f"{names[i % len(names)]} {i // len(names) + 1}" for i in range(len(names), count)]
    return names[:count]


def cut_to_latin1(font):
    options = subset.Options()
    options.drop_tables += ["BDF ", "EBDT", "EBLC", "EBSC", "FFTM", "VDMX"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=range(0x20, 0x100))
    cutter.subset(font)


def rename(font, family):
    table = font["name"]
    # Only the names a font list shows: family, style, unique id, full name,
    # PostScript name. The source's own names would otherwise win over ours.
    table.names = [r for r in table.names if r.nameID not in (1, 2, 3, 4, 6, 16, 17, 18, 21, 22)]
    for name_id, text in ((1, family), (2, "Regular"), (3, family + " Regular"), (4, family),
                          (6, family.replace(" ", "") + "-Regular")):
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)


def main():
    # The subsetter names every table it drops; nothing of it is news here.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    base = TTFont(source)
    cut_to_latin1(base)
    # Cut once, then each copy read back from that: outside the Fonts folder,
    # so that an interrupted run leaves no stray font in it.
    with tempfile.TemporaryDirectory() as scratch_folder:
        scratch = os.path.join(scratch_folder, "base.ttf")
        base.save(scratch)
        for index, family in enumerate(family_names(count)):
            font = TTFont(scratch)
            rename(font, family)
            font.save(os.path.join(folder, f"fontset-{index:04d}.ttf"))


if __name__ == "__main__":
    main()
