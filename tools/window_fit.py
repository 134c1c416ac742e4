"""The model window's fit of a picture box to the drawing area, shared by the
reference generators: the box widened by a twentieth on each side, then
stretched along one axis to the window's aspect ratio (width / height).
Returns the world window as (x1, y1, width, height)."""


def fit_window(box, aspect):
    dx, dy = (box[2] - box[0]) / 20, (box[3] - box[1]) / 20
    x1, y1, x2, y2 = box[0] - dx, box[1] - dy, box[2] + dx, box[3] + dy
    w, h = x2 - x1, y2 - y1
    if h * aspect >= w:
        x1 -= (h * aspect - w) / 2
        w = h * aspect
    else:
        y1 -= (w / aspect - h) / 2
        h = w / aspect
    return x1, y1, w, h
