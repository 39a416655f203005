#!/usr/bin/env python3
"""Writes the glyph images of the client framework as flat SVG files.

Every image is drawn on a 16 x 16 grid. Button glyphs (every glyph a speed button or a
tool-bar button shows) hold two images side by side (normal, then disabled in greys),
strips hold one image per index, the rest one image.
Run it from this folder after changing a drawing; the .svg files are committed.
"""
import os

PALETTE = {
    "ink": "#2b3a4a", "blue": "#2f6fb5", "sky": "#8fb8e8", "pale": "#dbe9f7",
    "green": "#2e9a46", "lime": "#b8e0b0", "red": "#c8342c", "yellow": "#f2c230",
    "note": "#fff3a0", "paper": "#ffffff", "edge": "#7a8794", "steel": "#d9dee3",
    "xls": "#1f7a44", "mdb": "#a4373a", "doc": "#2b579a", "white": "#ffffff",
}


def disabled(colour):
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    lum = 0.299 * r + 0.587 * g + 0.114 * b
    v = round(120 + 0.5 * lum)
    return "#%02x%02x%02x" % (v, v, v)


DISABLED = {k: disabled(v) for k, v in PALETTE.items()}

CYLINDER = [
    '<path d="M1.5 3.5 V10.5 A4.5 1.8 0 0 0 10.5 10.5 V3.5" fill="{sky}" stroke="{ink}"/>',
    '<ellipse cx="6" cy="3.5" rx="4.5" ry="1.8" fill="{pale}" stroke="{ink}"/>',
]
CALENDAR = [
    '<rect x="1.5" y="3" width="13" height="11.5" rx="1" fill="{paper}" stroke="{ink}"/>',
    '<rect x="1.5" y="3" width="13" height="3" fill="{red}" stroke="{ink}"/>',
    '<path d="M5 1.5 V4.5 M11 1.5 V4.5" stroke="{ink}" stroke-width="1.5" stroke-linecap="round"/>',
]
DAYS = "".join(
    '<rect x="%g" y="%g" width="1.8" height="1.6" fill="{edge}"/>' % (3.2 + 2.6 * c, 7.6 + 2.4 * r)
    for r in range(3) for c in range(4))
PAGE = ['<path d="M3 1.5 H10 L13 4.5 V14.5 H3 Z" fill="{paper}" stroke="{ink}"/>',
        '<path d="M10 1.5 V4.5 H13" fill="none" stroke="{ink}"/>']
LENS = ['<circle cx="6.5" cy="6.5" r="4" fill="{pale}" stroke="{ink}" stroke-width="1.5"/>',
        '<path d="M9.5 9.5 L14 14" stroke="{ink}" stroke-width="2.5" stroke-linecap="round"/>']
CHECK = '<path d="{d}" fill="none" stroke="{{green}}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>'
CROSS = '<path d="{d}" fill="none" stroke="{{red}}" stroke-width="2.4" stroke-linecap="round"/>'
CLIP = ('<path d="M10.5 4 V11 A2.75 2.75 0 0 1 5 11 V4 A1.75 1.75 0 0 1 8.5 4 V10.5" '
        'fill="none" stroke="{ink}" stroke-width="1.4" stroke-linecap="round"/>')
NOTE = ['<path d="M2.5 1.5 H10.5 L13.5 4.5 V14.5 H2.5 Z" fill="{note}" stroke="{ink}"/>',
        '<path d="M10.5 1.5 V4.5 H13.5" fill="none" stroke="{ink}"/>']

# name -> (number of images, [drawing per image])
GLYPHS = {
    "dbn_PRIMERO": (2, [['<rect x="2.5" y="3" width="2" height="10" fill="{ink}"/>',
                         '<path d="M13 3 L6 8 L13 13 Z" fill="{blue}" stroke="{ink}" stroke-linejoin="round"/>']]),
    "dbn_ANTERIOR": (2, [['<path d="M11 3 L4 8 L11 13 Z" fill="{blue}" stroke="{ink}" stroke-linejoin="round"/>']]),
    "dbn_PROXIMO": (2, [['<path d="M5 3 L12 8 L5 13 Z" fill="{blue}" stroke="{ink}" stroke-linejoin="round"/>']]),
    "dbn_ULTIMO": (2, [['<path d="M3 3 L10 8 L3 13 Z" fill="{blue}" stroke="{ink}" stroke-linejoin="round"/>',
                        '<rect x="11.5" y="3" width="2" height="10" fill="{ink}"/>']]),
    "dbn_INSERTAR": (2, [['<path d="M6.5 2.5 H9.5 V6.5 H13.5 V9.5 H9.5 V13.5 H6.5 V9.5 H2.5 V6.5 H6.5 Z" '
                          'fill="{green}" stroke="{ink}" stroke-width="0.8"/>']]),
    "dbn_BORRAR": (2, [['<rect x="2.5" y="6.5" width="11" height="3" fill="{red}" stroke="{ink}" stroke-width="0.8"/>']]),
    "dbn_EDITAR": (2, [['<path d="M3 13 L4 9.5 L11 2.5 L13.5 5 L6.5 12 Z" fill="{yellow}" stroke="{ink}" stroke-linejoin="round"/>',
                        '<path d="M3 13 L4 9.5 L6.5 12 Z" fill="{ink}"/>']]),
    "dbn_APLICAR": (2, [[CHECK.format(d="M3 8.5 L6.5 12 L13 4")]]),
    "dbn_CANCELAR": (2, [[CROSS.format(d="M4 4 L12 12 M12 4 L4 12")]]),
    "dbn_REFRESCAR": (2, [['<path d="M12.8 8.5 A4.8 4.8 0 1 1 10.6 4" fill="none" stroke="{blue}" stroke-width="2"/>',
                           '<path d="M8.6 1.6 L13.6 2.6 L11.2 6.8 Z" fill="{blue}"/>']]),
    "dbn_APLICAR CAMBIOS": (2, [CYLINDER + [CHECK.format(d="M7.5 10.5 L10 13 L14.5 6.5")]]),
    "dbn_CANCELAR CAMBIOS": (2, [CYLINDER + [CROSS.format(d="M9 8 L14 13 M14 8 L9 13")]]),
    "KPFIELD": (2, [LENS]),
    "QBE": (2, [['<rect x="1.5" y="1.5" width="9" height="9" fill="{paper}" stroke="{ink}"/>',
                 '<path d="M1.5 4.5 H10.5 M1.5 7.5 H10.5 M5.5 1.5 V10.5" stroke="{edge}"/>',
                 '<circle cx="10" cy="10" r="3" fill="{pale}" stroke="{ink}" stroke-width="1.3"/>',
                 '<path d="M12.2 12.2 L14.8 14.8" stroke="{ink}" stroke-width="2.2" stroke-linecap="round"/>']]),
    "Fecha": (2, [CALENDAR + [DAYS]]),
    "FECHA1": (2, [CALENDAR + [DAYS, '<rect x="7.8" y="9.8" width="2.6" height="2.4" fill="{blue}"/>']]),
    "KsDivPol": (2, [['<circle cx="8" cy="8" r="6.3" fill="{sky}" stroke="{ink}"/>',
                      '<path d="M4 5 C6 4 7 6 6 8 C5 10 7 11 6.5 13 M10 3 C9 5 11 6 12.5 6 M9.5 9 C11 9 12 10 11.5 12" '
                      'fill="none" stroke="{green}" stroke-width="1.6" stroke-linecap="round"/>',
                      '<ellipse cx="8" cy="8" rx="2.6" ry="6.3" fill="none" stroke="{ink}" stroke-width="0.6"/>']]),
    "Division": (4, [
        ['<path d="M3 1.5 V14.5" stroke="{ink}" stroke-width="1.4"/>',
         '<path d="M3.5 2 H13 V5 H3.5 Z" fill="{yellow}"/>', '<path d="M3.5 5 H13 V7 H3.5 Z" fill="{blue}"/>',
         '<path d="M3.5 7 H13 V9 H3.5 Z" fill="{red}"/>'],
        ['<path d="M2 4 L7 2 L13 3.5 L14 9 L10 14 L4 12.5 L1.5 8 Z" fill="{lime}" stroke="{ink}" stroke-linejoin="round"/>',
         '<circle cx="8" cy="8" r="1.5" fill="{red}"/>'],
        ['<rect x="2" y="6" width="5" height="8.5" fill="{steel}" stroke="{ink}"/>',
         '<rect x="7" y="2" width="7" height="12.5" fill="{pale}" stroke="{ink}"/>',
         '<path d="M9 4.5 H12 M9 7 H12 M9 9.5 H12 M3.5 8.5 H5.5 M3.5 11 H5.5" stroke="{blue}" stroke-width="1.2"/>'],
        ['<path d="M8 14.5 C4 9.5 3 7.5 3 6 A5 5 0 0 1 13 6 C13 7.5 12 9.5 8 14.5 Z" fill="{red}" stroke="{ink}"/>',
         '<circle cx="8" cy="6" r="1.8" fill="{white}"/>'],
    ]),
    "NOTAS": (2, [NOTE]),
    "NOTASB": (2, [NOTE + ['<path d="M4.5 7 H11.5 M4.5 9.5 H11.5 M4.5 12 H9" stroke="{ink}" stroke-width="1"/>',
                           '<circle cx="12.5" cy="12.5" r="2.5" fill="{red}" stroke="{white}" stroke-width="0.8"/>']]),
    "ADJ": (2, [[CLIP]]),
    "ADJB": (2, [['<path d="M2.5 3.5 H9.5 L12.5 6.5 V14.5 H2.5 Z" fill="{pale}" stroke="{ink}"/>',
                  CLIP.replace("{ink}", "{blue}"),
                  '<circle cx="12.5" cy="12.5" r="2.5" fill="{green}" stroke="{white}" stroke-width="0.8"/>']]),
    "EJECFILTRO": (2, [['<path d="M1.5 2.5 H11.5 L7.8 7.5 V12 L5.2 13.5 V7.5 Z" fill="{sky}" stroke="{ink}" stroke-linejoin="round"/>',
                        '<path d="M10.5 8 L15 11 L10.5 14 Z" fill="{green}" stroke="{ink}" stroke-width="0.6"/>']]),
    "excel": (2, [['<rect x="1.5" y="1.5" width="13" height="13" rx="1.5" fill="{xls}"/>',
                   '<path d="M5 4.5 L11 11.5 M11 4.5 L5 11.5" stroke="{white}" stroke-width="2" stroke-linecap="round"/>']]),
    "TKAccessExport": (2, [['<rect x="1.5" y="1.5" width="13" height="13" rx="1.5" fill="{mdb}"/>',
                            '<path d="M4.8 12 L8 4 L11.2 12 M6.1 9 H9.9" fill="none" stroke="{white}" stroke-width="1.7" '
                            'stroke-linecap="round" stroke-linejoin="round"/>']]),
    "correo": (2, [['<rect x="1.5" y="3.5" width="13" height="9.5" rx="0.8" fill="{paper}" stroke="{ink}"/>',
                    '<path d="M1.8 4 L8 9 L14.2 4" fill="none" stroke="{ink}"/>']]),
    "reportes": (2, [PAGE + ['<path d="M5 6 H11 M5 8 H9" stroke="{edge}"/>',
                             '<rect x="5" y="10" width="1.6" height="3" fill="{blue}"/>',
                             '<rect x="7.5" y="9" width="1.6" height="4" fill="{green}"/>',
                             '<rect x="10" y="11" width="1.6" height="2" fill="{red}"/>']]),
    "graficas": (2, [['<path d="M2 1.5 V14 H14.5" fill="none" stroke="{ink}" stroke-width="1.2"/>',
                      '<rect x="4" y="8" width="2.5" height="5.5" fill="{blue}"/>',
                      '<rect x="7.5" y="4" width="2.5" height="9.5" fill="{green}"/>',
                      '<rect x="11" y="6.5" width="2.5" height="7" fill="{red}"/>']]),
    "word": (2, [['<rect x="1.5" y="1.5" width="13" height="13" rx="1.5" fill="{doc}"/>',
                  '<path d="M3.8 4.5 L5.6 11.5 L8 6.5 L10.4 11.5 L12.2 4.5" fill="none" stroke="{white}" stroke-width="1.5" '
                  'stroke-linecap="round" stroke-linejoin="round"/>']]),
    "sumatoria": (1, [['<path d="M12.5 3.5 V2.5 H3.5 L8.5 8 L3.5 13.5 H12.5 V12.5" fill="none" stroke="{ink}" stroke-width="1.8" '
                       'stroke-linejoin="miter"/>']]),
    "calculadora": (1, [['<rect x="3" y="1.5" width="10" height="13" rx="1" fill="{steel}" stroke="{ink}"/>',
                         '<rect x="4.5" y="3" width="7" height="3" fill="{lime}" stroke="{ink}" stroke-width="0.6"/>'] +
                        ['<rect x="%g" y="%g" width="1.6" height="1.4" fill="{ink}"/>' % (4.8 + 2.4 * c, 7.5 + 2.3 * r)
                         for r in range(3) for c in range(3)]]),
    "AYUDA": (2, [['<circle cx="8" cy="8" r="6.5" fill="{blue}"/>',
                   '<path d="M5.8 6 A2.3 2.3 0 1 1 8 8.5 V10" fill="none" stroke="{white}" stroke-width="1.8" stroke-linecap="round"/>',
                   '<circle cx="8" cy="12.4" r="1.1" fill="{white}"/>']]),
    "copiar": (2, [['<rect x="1.5" y="1.5" width="8" height="10" fill="{paper}" stroke="{ink}"/>',
                    '<rect x="6.5" y="4.5" width="8" height="10" fill="{pale}" stroke="{ink}"/>',
                    '<path d="M8.5 7.5 H12.5 M8.5 9.5 H12.5 M8.5 11.5 H11" stroke="{edge}"/>']]),
    "pegar": (2, [['<rect x="2" y="2.5" width="10" height="12" rx="1" fill="{yellow}" stroke="{ink}"/>',
                   '<rect x="4.5" y="1.5" width="5" height="2.5" rx="0.8" fill="{steel}" stroke="{ink}"/>',
                   '<rect x="7" y="6.5" width="7.5" height="8" fill="{paper}" stroke="{ink}"/>',
                   '<path d="M8.5 9 H13 M8.5 11 H13 M8.5 13 H11.5" stroke="{edge}"/>']]),
    "imprimir": (2, [['<rect x="4" y="1.5" width="8" height="5" fill="{paper}" stroke="{ink}"/>',
                      '<rect x="1.5" y="6" width="13" height="6" rx="1" fill="{steel}" stroke="{ink}"/>',
                      '<rect x="4" y="10" width="8" height="4.5" fill="{paper}" stroke="{ink}"/>',
                      '<circle cx="12.3" cy="8" r="0.8" fill="{green}"/>']]),
    "preview": (2, [PAGE + ['<circle cx="8" cy="8.5" r="2.8" fill="{pale}" stroke="{ink}" stroke-width="1.2"/>',
                            '<path d="M10 10.5 L12.3 12.8" stroke="{ink}" stroke-width="1.8" stroke-linecap="round"/>']]),
    "formatabla": (2, [['<rect x="1.5" y="2.5" width="13" height="11" fill="{paper}" stroke="{ink}"/>',
                        '<rect x="1.5" y="2.5" width="13" height="2.5" fill="{sky}" stroke="{ink}"/>',
                        '<path d="M1.5 8 H14.5 M1.5 10.8 H14.5 M6 5 V13.5 M10.3 5 V13.5" stroke="{edge}"/>']]),
    "aceptar": (1, [[CHECK.format(d="M3 8.5 L6.5 12 L13 4")]]),
    "cancelar": (1, [[CROSS.format(d="M4 4 L12 12 M12 4 L4 12")]]),
}


def render(parts, palette):
    return "".join(p.format(**palette) for p in parts)


def write(name, count, drawings):
    width = 16 * count
    body = []
    for i in range(count):
        if count == 2 and len(drawings) == 1:
            parts, palette = drawings[0], (PALETTE if i == 0 else DISABLED)
        else:
            parts, palette = drawings[i], PALETTE
        body.append('<g transform="translate(%d 0)">%s</g>' % (16 * i, render(parts, palette)))
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="16" viewBox="0 0 %d 16">%s</svg>\n'
           % (width, width, "".join(body)))
    with open(name.replace(" ", "_") + ".svg", "w", encoding="utf-8") as f:
        f.write(svg)


def write_qrc():
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">']
    for name in sorted(GLYPHS, key=str.lower):
        lines.append('  <file alias="glyphs/%s.svg">glyphs/%s.svg</file>' % (name, name.replace(" ", "_")))
    lines += ['</qresource>', '</RCC>', '']
    with open(os.path.join("..", "glyphs.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    for name, (count, drawings) in GLYPHS.items():
        write(name, count, drawings)
    write_qrc()
