#!/usr/bin/python3
"""Analytic pictures of the kit's 3-D model test scenes, for kit/gl/tests/test_model_3d.cpp.

The kit draws its model with gluPerspective (30 degrees, the view's aspect) and gluLookAt
(+y up), a white point light with no attenuation, a global ambient of 0.2 and the material
colour as ambient and diffuse colour.  This script projects the same scenes with numpy:
the cube's corners (its silhouette's bounding box and area in pixels), the sphere's
silhouette radius, and the colours at chosen pixels by casting a ray against the exact
cube or sphere: the sphere lit at the hit point as OpenGL's fixed pipeline lights a
vertex, each face of the (flat-shaded) cube lit once at its centre.

Run with /usr/bin/python3; paste the printed table into the test.
"""
import numpy as np

W, H = 200, 160
FOV = 30.0


def perspective(fovy, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fovy) / 2)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]])


def look_at(eye, target, up):
    f = target - eye
    f = f / np.linalg.norm(f)
    s = np.cross(f, up)
    s = s / np.linalg.norm(s)
    u = np.cross(s, f)
    m = np.identity(4)
    m[0, :3], m[1, :3], m[2, :3] = s, u, -f
    t = np.identity(4)
    t[:3, 3] = -eye
    return m @ t


def project(points, eye, target=np.zeros(3)):
    reach = max(np.linalg.norm(p - target) for p in points)
    dist = np.linalg.norm(eye - target)
    mvp = perspective(FOV, W / H, dist / 100, 2 * (dist + reach)) @ look_at(eye, target, np.array([0, 1.0, 0]))
    out = []
    for p in points:
        c = mvp @ np.append(p, 1.0)
        ndc = c[:3] / c[3]
        out.append(((ndc[0] + 1) / 2 * W, H - (ndc[1] + 1) / 2 * H))  # pixels from the top left
    return np.array(out)


def pixel_ray(eye, px, py, target=np.zeros(3)):
    """The ray through the centre of pixel (px, py), rows from the top."""
    f = target - eye
    f = f / np.linalg.norm(f)
    s = np.cross(f, [0, 1.0, 0])
    s /= np.linalg.norm(s)
    u = np.cross(s, f)
    t = np.tan(np.radians(FOV) / 2)
    nx = (px + 0.5) / W * 2 - 1
    ny = 1 - (py + 0.5) / H * 2
    d = f + nx * t * (W / H) * s + ny * t * u
    return d / np.linalg.norm(d)


def lit(colour, normal, point, light, lighting=True):
    if not lighting:
        return tuple(int(c) for c in colour)
    l = light - point
    l /= np.linalg.norm(l)
    k = 0.2 + max(0.0, float(np.dot(normal, l)))
    return tuple(int(round(min(1.0, c / 255 * k) * 255)) for c in colour)


def cube_hit(eye, d):
    best = None
    for axis in range(3):
        for sign in (-1, 1):
            if abs(d[axis]) < 1e-12:
                continue
            t = (sign - eye[axis]) / d[axis]
            p = eye + t * d
            if t > 0 and all(abs(p[k]) <= 1 + 1e-9 for k in range(3) if k != axis):
                if best is None or t < best[0]:
                    n = np.zeros(3)
                    n[axis] = sign
                    best = (t, p, n)
    return best


def sphere_hit(eye, d):
    b = np.dot(eye, d)
    disc = b * b - (np.dot(eye, eye) - 1)
    if disc < 0:
        return None
    t = -b - np.sqrt(disc)
    p = eye + t * d
    return t, p, p


def polygon_area(points):
    from scipy.spatial import ConvexHull
    return ConvexHull(points).volume


cube_eye, cube_light, cube_colour = np.array([4.0, 3.0, 6.0]), np.array([2.0, 8.0, 5.0]), (200, 100, 50)
corners = np.array([[x, y, z] for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)], dtype=float)
pc = project(corners, cube_eye)
print("cube: columns %.3f..%.3f rows %.3f..%.3f area %.1f" % (pc[:, 0].min(), pc[:, 0].max(), pc[:, 1].min(),
                                                          pc[:, 1].max(), polygon_area(pc)))
for px, py in [(100, 80), (85, 95), (120, 60), (100, 40), (140, 120)]:
    hit = cube_hit(cube_eye, pixel_ray(cube_eye, px, py))
    if hit:
        # Flat shading lights each face once, at its centre (the centre of a face is its normal).
        print("cube pixel", px, py, "flat", lit(cube_colour, hit[2], hit[2], cube_light), "unlit", cube_colour,
              "normal", hit[2])
    else:
        print("cube pixel", px, py, "background")

sphere_eye, sphere_light, sphere_colour = np.array([0.0, 0.0, 6.0]), np.array([5.0, 5.0, 10.0]), (60, 120, 220)
alpha = np.arcsin(1 / 6)
print("sphere: radius %.4f pixels, area %.1f" % (np.tan(alpha) / np.tan(np.radians(FOV) / 2) * H / 2,
                                                np.pi * (np.tan(alpha) / np.tan(np.radians(FOV) / 2) * H / 2) ** 2))
for px, py in [(99, 79), (115, 65), (85, 95), (80, 80), (118, 79)]:
    hit = sphere_hit(sphere_eye, pixel_ray(sphere_eye, px, py))
    print("sphere pixel", px, py, "lit", lit(sphere_colour, hit[2], hit[1], sphere_light) if hit else None)

# The kit's test program's 3-D view (kit/demo), 360 x 270 pixels, before any drag: the
# eye at (0, 0, 9), a cube of half side 0.8 at (-1.2, 0, 0) and a sphere of radius 0.9 at
# (1.2, 0, 0), lit smoothly from (4, 6, 8).  Pixels covered in the rows above the label,
# the colour at the sphere's nearest point, and at the centre of the cube's front face
# (on the diagonal that splits the face: the mean of the two corners' lit colours).
W, H = 360, 270
eye, light = np.array([0.0, 0.0, 9.0]), np.array([4.0, 6.0, 8.0])
cube_c, sphere_c = np.array([-1.2, 0, 0]), np.array([1.2, 0, 0])
rows = 200
covered = 0
for py in range(rows):
    for px in range(W):
        d = pixel_ray(eye, px, py)
        if cube_hit((eye - cube_c) / 0.8, d) or sphere_hit((eye - sphere_c) / 0.9, d):
            covered += 1
print("demo: %d pixels covered in rows 0..%d" % (covered, rows - 1))
p = sphere_c + np.array([0, 0, 0.9])
print("demo: sphere's nearest point at pixel", project([p], eye)[0], "lit", lit((60, 120, 220), np.array([0, 0, 1.0]), p, light))
corners = [np.array([-2.0, -0.8, 0.8]), np.array([-0.4, 0.8, 0.8])]
a, b = (np.array(lit((200, 60, 40), np.array([0, 0, 1.0]), c, light)) for c in corners)
print("demo: cube's front face centre at pixel", project([cube_c + [0, 0, 0.8]], eye)[0], "lit", (a + b) / 2)
