/*
 * Draws a compiled SVG document over a 32-bit pixel buffer. Rasterize fits the viewBox into the
 * pixels, unpacks them into a float layer and hands the root node to one TRenderer. TRenderer
 * walks the node tree and flattens each path into polylines in user units. It turns strokes into
 * polygons of quads, joins and caps, and fills both through one scanline coverage routine that
 * asks TPainter for the solid or gradient colour. Nodes with partial opacity that would overlap
 * themselves are drawn into a pooled temporary layer first. One point budget per render caps
 * flattening and stroking.
 */
#include "platform/SvgRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/SvgCompiler.h"

namespace svg {

namespace {

// The points one picture may flatten into, so that no file exhausts the program.
constexpr size_t kMaxPointsPerRender = 1 << 20;
// Each pixel row is sampled at y + (s + 0.5) / 16, so vertical coverage comes in steps of 1/16.
constexpr int kSubScanlines = 16;   // sample lines per pixel row
// Content divides this by the transform's scale to get a tolerance in user units; Circle uses it
// to pick its vertex count.
constexpr double kTolerance = 0.1;  // device pixels a flattened curve may stray
constexpr double kFarAway = 1e7;    // device pixels

// Inverts the 2x3 affine matrix; a determinant near zero gives false, and the gradient painter
// then stays invalid.
bool Invert(const TMatrix& M, TMatrix& Out) {
  const double det = M.a * M.d - M.b * M.c;
  if (std::fabs(det) < 1e-12) return false;
  Out = {M.d / det, -M.b / det, -M.c / det, M.a / det, (M.c * M.f - M.d * M.e) / det, (M.b * M.e - M.a * M.f) / det};
  return true;
}

struct TPoint {
  double X, Y;
};
// The matrix maps x to a x + c y + e and y to b x + d y + f.
TPoint Apply(const TMatrix& M, TPoint P) { return {M.a * P.X + M.c * P.Y + M.e, M.b * P.X + M.d * P.Y + M.f}; }

using TPolygon = std::vector<TPoint>;

// A flattened subpath in user units.
struct TPolyline {
  std::vector<TPoint> Points;
  // Stroke uses this to choose the node's own join at true corners and a smoothing join between
  // curve samples.
  std::vector<bool> Corner;  // false for points inside a flattened curve
  bool Closed = false;
  // A lone move-to leaves this false, so Stroke draws no caps for it.
  bool Drawn = false;  // has a drawing command, even one of zero length
};

// Premultiplied RGBA in floats, for exact compositing of layers.
// Layers come from a small pool of this thread: under Wine, freeing and
// allocating a layer for every group and every icon costs more than
// rendering it.
class TLayer {
public:
  // A pooled buffer is reused when one exists; assign then zeroes it to W*H*4 floats, which is
  // transparent.
  TLayer(int AW, int AH) : W(AW), H(AH) {
    auto& pool = Pool();
    if (!pool.empty()) {
      Px = std::move(pool.back());
      pool.pop_back();
    }
    Px.assign(static_cast<size_t>(AW) * static_cast<size_t>(AH) * 4, 0.0f);
  }
  ~TLayer() {
    auto& pool = Pool();
    // At most 8 buffers are kept, and only those within a 128x128 layer's size, so large layers
    // are freed.
    if (pool.size() < 8 && Px.capacity() <= kKeep) pool.push_back(std::move(Px));
  }
  TLayer(const TLayer&) = delete;
  TLayer& operator=(const TLayer&) = delete;
  int W = 0, H = 0;
  std::vector<float> Px;

private:
  static constexpr size_t kKeep = 128 * 128 * 4;
  static std::vector<std::vector<float>>& Pool() {
    thread_local std::vector<std::vector<float>> pool;
    return pool;
  }
};

class TRenderer {
public:
  // FCell and FDelta hold W + 2 entries because a span ending at the right edge writes index FW.
  explicit TRenderer(int W, int H) : FW(W), FH(H), FCell(static_cast<size_t>(W) + 2), FDelta(static_cast<size_t>(W) + 2) {}

  // Groups, and shapes with both fill and stroke, under partial opacity are drawn opaque into a
  // layer and then faded as a whole, so their overlapping parts do not show through each other.
  // Other nodes pass the opacity down as a multiplier.
  void Node(const TNode& N, const TMatrix& Parent, TLayer& Target) {
    const TMatrix ctm = Parent * N.Transform;
    if (N.Opacity <= 0) return;
    const bool needsLayer =
        N.Opacity < 1 && (N.IsGroup || (N.Fill.Kind != TPaint::None && N.Stroke.Kind != TPaint::None));
    if (needsLayer) {
      TLayer layer(FW, FH);
      Content(N, ctm, layer, 1);
      // Source-over of the layer scaled by the opacity; for example, a layer alpha of 1 at opacity
      // 0.5 keeps half of the target.
      for (size_t i = 0; i < layer.Px.size(); i += 4) {
        const float a = layer.Px[i + 3] * static_cast<float>(N.Opacity);
        if (a <= 0) continue;
        for (int c = 0; c < 4; ++c)
          Target.Px[i + c] = layer.Px[i + c] * static_cast<float>(N.Opacity) + Target.Px[i + c] * (1 - a);
      }
    } else {
      Content(N, ctm, Target, N.Opacity);
    }
  }

private:
  // Opacity multiplies the fill and stroke opacities of a shape; groups recurse through Node with
  // the transform built so far.
  void Content(const TNode& N, const TMatrix& Ctm, TLayer& Target, double Opacity) {
    if (N.IsGroup) {
      for (const TNode& child : N.Children) Node(child, Ctm, Target);
      return;
    }
    if (N.Path.empty()) return;
    // The longer transformed unit axis serves as the scale. A CTM stretching x by 2 and y by 3
    // gives 3, so the tolerance becomes 0.1 / 3 user units. A zero or non-finite scale skips the
    // shape.
    const double scale = std::max(std::hypot(Ctm.a, Ctm.b), std::hypot(Ctm.c, Ctm.d));
    if (!(scale > 1e-9) || !std::isfinite(scale)) return;
    const std::vector<TPolyline> lines = Flatten(N.Path, kTolerance / scale);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& l : lines)
      for (const auto& p : l.Points) {
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
      }
    // The box in user units is what objectBoundingBox gradients of both fill and stroke are mapped
    // to.
    FBox = {x0, y0, x1 - x0, y1 - y0};
    if (N.Fill.Kind != TPaint::None) {
      std::vector<TPolygon> polys;
      for (const auto& l : lines)
        if (l.Points.size() > 2) polys.push_back(Transform(l.Points, Ctm));
      Fill(polys, N.EvenOdd, N.Fill, N.FillOpacity * Opacity, Ctm, Target);
    }
    if (N.Stroke.Kind != TPaint::None && N.StrokeWidth > 0) {
      // Stroke outlines are built in user units, so the width scales with the transform. They are
      // filled nonzero so that overlapping pieces unite.
      std::vector<TPolygon> polys = Stroke(lines, N, scale);
      for (auto& poly : polys) poly = Transform(poly, Ctm);
      Fill(polys, false, N.Stroke, N.StrokeOpacity * Opacity, Ctm, Target);
    }
  }

  TPolygon Transform(const std::vector<TPoint>& Points, const TMatrix& M) const {
    TPolygon out;
    out.reserve(Points.size());
    for (const auto& p : Points) out.push_back(Apply(M, p));
    return out;
  }

  // The count runs across the whole render, since Rasterize makes one renderer; past 1 << 20
  // points it returns false.
  bool Budget(size_t Count) {
    FPoints += Count;
    return FPoints <= kMaxPointsPerRender;
  }

  // Tol is in user units; each move-to starts a new polyline, and commands before the first
  // move-to are ignored.
  std::vector<TPolyline> Flatten(const std::vector<TPathCommand>& Path, double Tol) {
    std::vector<TPolyline> out;
    TPoint cur{0, 0};
    // A point equal to the last one within 1e-9 is dropped but passes on its corner flag; a point
    // refused by the budget is dropped silently.
    auto add = [&](TPoint p, bool corner) {
      auto& l = out.back();
      if (!l.Points.empty() && std::fabs(l.Points.back().X - p.X) < 1e-9 && std::fabs(l.Points.back().Y - p.Y) < 1e-9) {
        if (corner) l.Corner.back() = true;
        return;
      }
      if (!Budget(1)) return;
      l.Points.push_back(p);
      l.Corner.push_back(corner);
    };
    for (const auto& c : Path) {
      switch (c.Kind) {
        case TPathCommand::MoveTo:
          cur = {c.X[0], c.Y[0]};
          out.emplace_back();
          add(cur, true);
          break;
        case TPathCommand::LineTo:
          if (out.empty()) break;
          cur = {c.X[0], c.Y[0]};
          out.back().Drawn = true;
          add(cur, true);
          break;
        case TPathCommand::CubicTo: {
          if (out.empty()) break;
          out.back().Drawn = true;
          const TPoint p0 = cur, p1{c.X[0], c.Y[0]}, p2{c.X[1], c.Y[1]}, p3{c.X[2], c.Y[2]};
          // The larger second difference of the control points bounds how far the curve bends. The
          // segment count is ceil(sqrt(0.75 * dd / Tol)), clamped to 1..64. For dd = 10 and Tol =
          // 0.1 that is ceil(8.66) = 9 segments.
          const double dd = std::max(std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                                     std::hypot(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
          const double est = std::sqrt(0.75 * dd / Tol);
          const int n = std::clamp(std::isfinite(est) ? static_cast<int>(std::ceil(est)) : 64, 1, 64);
          for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            // Only the curve's end point is a corner; the samples inside it are smooth.
            add({b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X, b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y}, i == n);
          }
          cur = p3;
          break;
        }
        case TPathCommand::Close:
          if (out.empty() || out.back().Points.empty()) break;
          out.back().Closed = true;
          out.back().Drawn = true;
          // After a close the current point returns to the subpath's start.
          cur = out.back().Points.front();
          // A move-to after the close starts the next subpath; without one the
          // parser has inserted it.
          break;
      }
    }
    for (auto& l : out) {
      // A closed subpath that returned to its start ends there: drop the duplicate.
      if (l.Closed && l.Points.size() > 1 && std::fabs(l.Points.back().X - l.Points.front().X) < 1e-9 &&
          std::fabs(l.Points.back().Y - l.Points.front().Y) < 1e-9) {
        l.Points.pop_back();
        l.Corner.pop_back();
      }
    }
    return out;
  }

  // --- strokes: the union of segment quads, joins and caps, all turning the
  // same way so that the nonzero rule unites them.
  static void AddPiece(std::vector<TPolygon>& Out, TPolygon Piece) {
    // The shoelace sum gives twice the signed area. Pieces of no area are dropped and clockwise
    // ones reversed, so every piece winds the same way.
    double area = 0;
    for (size_t i = 0; i < Piece.size(); ++i) {
      const TPoint& a = Piece[i];
      const TPoint& b = Piece[(i + 1) % Piece.size()];
      area += a.X * b.Y - b.X * a.Y;
    }
    if (std::fabs(area) < 1e-12) return;
    if (area < 0) std::reverse(Piece.begin(), Piece.end());
    Out.push_back(std::move(Piece));
  }
  TPolygon Circle(TPoint C, double R, double Scale) const {
    const double rd = R * Scale;
    int n = 8;
    // Enough vertices keep each chord within the tolerance of the arc in device pixels: n =
    // ceil(pi / acos(1 - tol / r)). A radius of 5 device pixels gives ceil(15.7) = 16, and the
    // result is clamped to 8..96.
    if (rd > kTolerance) n = static_cast<int>(std::ceil(std::numbers::pi / std::acos(1 - kTolerance / rd)));
    n = std::clamp(n, 8, 96);
    TPolygon p;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      p.push_back({C.X + R * std::cos(a), C.Y + R * std::sin(a)});
    }
    return p;
  }

  std::vector<TPolygon> Stroke(const std::vector<TPolyline>& Lines, const TNode& N, double Scale) {
    std::vector<TPolygon> out;
    const double hw = N.StrokeWidth / 2;
    for (const auto& l : Lines) {
      // Each polyline is charged 8 points per point before stroking; once the budget is spent,
      // this and all later subpaths go unstroked.
      if (!Budget(l.Points.size() * 8)) break;
      const auto& pts = l.Points;
      const size_t n = pts.size();
      if (n == 0) continue;  // cut short by the point budget
      if (n == 1) {
        // A zero-length subpath shows its caps.
        if (!l.Drawn) continue;
        if (N.Cap == lcRound) AddPiece(out, Circle(pts[0], hw, Scale));
        if (N.Cap == lcSquare)
          AddPiece(out, {{pts[0].X - hw, pts[0].Y - hw}, {pts[0].X + hw, pts[0].Y - hw},
                         {pts[0].X + hw, pts[0].Y + hw}, {pts[0].X - hw, pts[0].Y + hw}});
        continue;
      }
      // A closed subpath has one more segment, from its last point back to the first.
      const size_t segs = l.Closed ? n : n - 1;
      // The unit direction of segment i; Flatten drops a point equal to the one before it.
      auto dir = [&](size_t i) {
        const TPoint a = pts[i % n], b = pts[(i + 1) % n];
        const double len = std::hypot(b.X - a.X, b.Y - a.Y);
        return TPoint{(b.X - a.X) / len, (b.Y - a.Y) / len};
      };
      for (size_t i = 0; i < segs; ++i) {
        const TPoint a = pts[i], b = pts[(i + 1) % n], d = dir(i);
        // The normal is scaled to half the width, so the quad spans the stroke on both sides of
        // the segment.
        const TPoint nn{-d.Y * hw, d.X * hw};
        AddPiece(out, {{a.X + nn.X, a.Y + nn.Y}, {b.X + nn.X, b.Y + nn.Y}, {b.X - nn.X, b.Y - nn.Y}, {a.X - nn.X, a.Y - nn.Y}});
      }
      // Joins at the inner points, and at the start of a closed subpath.
      for (size_t v = l.Closed ? 0 : 1; v < (l.Closed ? n : n - 1); ++v) {
        const TPoint p = pts[v], d0 = dir((v + n - 1) % n), d1 = dir(v);
        const double cross = d0.X * d1.Y - d0.Y * d1.X, dot = d0.X * d1.X + d0.Y * d1.Y;
        // A straight continuation needs no join; a full reversal still gets one.
        if (std::fabs(cross) < 1e-9 && dot > 0) continue;
        // The outer side of the turn.
        const double side = cross > 0 ? -1 : 1;
        const TPoint n0{-d0.Y * hw * side, d0.X * hw * side}, n1{-d1.Y * hw * side, d1.X * hw * side};
        // The turn is 0..pi radians. Between curve samples a bend sharper than 0.26 rad gets a
        // round join, and a gentler one a bevel.
        const double turn = std::atan2(std::fabs(cross), dot);
        TLineJoin join = l.Corner[v] ? N.Join : (turn > 0.26 ? ljRound : ljBevel);
        if (join == ljMiter) {
          // k is hw^2 (1 + cos turn) and m the sum of the normals, so ratio = 1 / cos(turn / 2). A
          // 90 degree turn gives about 1.414. A reversal drives k to zero and the join falls back
          // to bevel.
          const double k = hw * hw + n0.X * n1.X + n0.Y * n1.Y;
          const TPoint m{n0.X + n1.X, n0.Y + n1.Y};
          const double ratio = k > 1e-12 ? std::hypot(m.X, m.Y) * hw / k : 1e300;  // miter length / stroke width
          if (ratio <= N.MiterLimit) {
            // The miter tip lies at p + m * hw^2 / k, at distance hw / cos(turn / 2) from p, where
            // the two offset edges meet.
            const double f = hw * hw / k;
            AddPiece(out, {p, {p.X + n0.X, p.Y + n0.Y}, {p.X + m.X * f, p.Y + m.Y * f}, {p.X + n1.X, p.Y + n1.Y}});
            continue;
          }
          join = ljBevel;
        }
        if (join == ljRound) AddPiece(out, Circle(p, hw, Scale));
        else AddPiece(out, {p, {p.X + n0.X, p.Y + n0.Y}, {p.X + n1.X, p.Y + n1.Y}});
      }
      // Closed subpaths and butt caps add no caps.
      if (l.Closed || N.Cap == lcButt) continue;
      for (int end = 0; end < 2; ++end) {
        const TPoint p = end == 0 ? pts[0] : pts[n - 1];
        // The end directions come from the first and last segments; the start's is reversed to
        // point outwards.
        TPoint d = end == 0 ? dir(0) : dir(n - 2);
        if (end == 0) d = {-d.X, -d.Y};  // outwards
        if (N.Cap == lcRound) {
          AddPiece(out, Circle(p, hw, Scale));
        } else {
          // A square cap is a box reaching hw beyond the end point.
          const TPoint nn{-d.Y * hw, d.X * hw}, e{d.X * hw, d.Y * hw};
          AddPiece(out, {{p.X + nn.X, p.Y + nn.Y}, {p.X + nn.X + e.X, p.Y + nn.Y + e.Y},
                         {p.X - nn.X + e.X, p.Y - nn.Y + e.Y}, {p.X - nn.X, p.Y - nn.Y}});
        }
      }
    }
    return out;
  }

  // --- coverage: kSubScanlines sample lines per pixel row, each crossing
  // found exactly and its span added with exact horizontal coverage.
  struct TEdge {
    // Y0 is below Y1 after the swap, Slope is dx per dy, and Dir is +1 for an edge that ran
    // downwards in y and -1 otherwise.
    double X0, Y0, X1, Y1, Slope;
    int Dir;
  };

  void Fill(const std::vector<TPolygon>& Polys, bool EvenOdd, const TPaint& Paint, double Opacity,
            const TMatrix& Ctm, TLayer& Target) {
    if (Opacity <= 0) return;
    std::vector<TEdge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const auto& poly : Polys) {
      for (size_t i = 0; i < poly.size(); ++i) {
        TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        // A single non-finite point drops the whole fill.
        if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(b.X) || !std::isfinite(b.Y)) return;
        // Far-away points are pulled in so that slopes and crossings stay
        // finite; what lies that far off is outside the picture anyway.
        for (TPoint* q : {&a, &b}) {
          q->X = std::clamp(q->X, -kFarAway, kFarAway);
          q->Y = std::clamp(q->Y, -kFarAway, kFarAway);
        }
        // An edge thinner than this meets no sample line worth counting.
        if (std::fabs(a.Y - b.Y) < 1e-9) continue;
        int d = 1;
        if (a.Y > b.Y) std::swap(a, b), d = -1;
        edges.push_back({a.X, a.Y, b.X, b.Y, (b.X - a.X) / (b.Y - a.Y), d});
        minY = std::min(minY, a.Y);
        maxY = std::max(maxY, b.Y);
      }
    }
    if (edges.empty()) return;
    // Sorting by top edge lets the scan add edges to the active list in order as the sample lines
    // descend.
    std::sort(edges.begin(), edges.end(), [](const TEdge& l, const TEdge& r) { return l.Y0 < r.Y0; });
    TPainter painter(Paint, Opacity, Ctm, FBox);
    if (!painter.Valid()) return;
    // Rows are clipped to the layer here and columns by the clamps below.
    const int yStart = std::max(0, static_cast<int>(std::floor(minY)));
    const int yEnd = std::min(FH, static_cast<int>(std::ceil(maxY)));
    std::vector<const TEdge*> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    const float w = 1.0f / kSubScanlines;
    for (int y = yStart; y < yEnd; ++y) {
      // FCell holds the partial coverage of the pixels where spans begin and end. FDelta holds a
      // running difference for the pixels wholly inside a span.
      std::fill(FCell.begin(), FCell.end(), 0.0f);
      std::fill(FDelta.begin(), FDelta.end(), 0.0f);
      int spanMin = FW, spanMax = -1;
      for (int s = 0; s < kSubScanlines; ++s) {
        const double ys = y + (s + 0.5) / kSubScanlines;
        while (next < edges.size() && edges[next].Y0 <= ys) active.push_back(&edges[next++]);
        std::erase_if(active, [ys](const TEdge* e) { return e->Y1 <= ys; });
        crossings.clear();
        for (const TEdge* e : active)
          if (e->Y0 <= ys) crossings.emplace_back(e->X0 + (ys - e->Y0) * e->Slope, e->Dir);
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        // The winding number after crossing i decides whether the span up to crossing i + 1 is
        // inside by the even-odd or nonzero rule.
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
          winding += crossings[i].second;
          const bool inside = EvenOdd ? (winding & 1) != 0 : winding != 0;
          if (!inside) continue;
          const double a = std::clamp(crossings[i].first, 0.0, static_cast<double>(FW));
          const double b = std::clamp(crossings[i + 1].first, 0.0, static_cast<double>(FW));
          if (b <= a) continue;
          // Span 2.25..5.5 adds 0.75w to cell 2, w to delta 3, -w to delta 5 and 0.5w to cell 5,
          // so pixels 3 and 4 receive w through the run.
          const int ia = static_cast<int>(a), ib = static_cast<int>(b);
          spanMin = std::min(spanMin, ia);
          // b can equal FW, so the last pixel is capped at FW - 1.
          spanMax = std::max(spanMax, std::min(ib, FW - 1));
          if (ia == ib) {
            FCell[static_cast<size_t>(ia)] += static_cast<float>(b - a) * w;
          } else {
            FCell[static_cast<size_t>(ia)] += static_cast<float>(ia + 1 - a) * w;
            FDelta[static_cast<size_t>(ia) + 1] += w;
            FDelta[static_cast<size_t>(ib)] -= w;
            FCell[static_cast<size_t>(ib)] += static_cast<float>(b - ib) * w;
          }
        }
      }
      float run = 0;
      for (int x = 0; x < spanMin; ++x) run += FDelta[static_cast<size_t>(x)];
      for (int x = spanMin; x <= spanMax; ++x) {
        run += FDelta[static_cast<size_t>(x)];
        // Coverage is capped at 1, and pixels with none are skipped.
        const float cov = std::min(1.0f, FCell[static_cast<size_t>(x)] + run);
        if (cov <= 1e-6f) continue;
        float c[4];
        painter.Color(x + 0.5, y + 0.5, c);
        float* d = &Target.Px[(static_cast<size_t>(y) * static_cast<size_t>(FW) + static_cast<size_t>(x)) * 4];
        // Source-over with the coverage acting as extra alpha on the premultiplied colour.
        const float inv = 1 - c[3] * cov;
        for (int k = 0; k < 4; ++k) d[k] = c[k] * cov + d[k] * inv;
      }
    }
  }

  // The colour of a paint at a device point, premultiplied, with its opacity.
  class TPainter {
  public:
    // Solid paints are premultiplied once. Gradients chain CTM, the box mapping for
    // objectBoundingBox and the gradient transform, then invert the chain to map device pixels
    // back. A 256-entry colour table is built from the stops.
    TPainter(const TPaint& Paint, double Opacity, const TMatrix& Ctm, const std::array<double, 4>& Box)
        : FGrad(Paint.Grad.get()) {
      if (!FGrad) {
        Premultiply(Paint.Argb, Opacity, FSolid);
        return;
      }
      TMatrix m = Ctm;
      if (!FGrad->UserSpace) {
        // A box of zero width or height leaves FReady false, so Valid fails and Fill draws
        // nothing.
        if (Box[2] <= 0 || Box[3] <= 0) return;  // no box to map the gradient to
        m = m * TMatrix{Box[2], 0, 0, Box[3], Box[0], Box[1]};
      }
      m = m * FGrad->Transform;
      if (!Invert(m, FInverse)) return;
      for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        const auto& stops = FGrad->Stops;
        size_t k = 0;
        while (k + 1 < stops.size() && stops[k + 1].first < t) ++k;
        uint32_t c = stops[k].second;
        float rgba[4];
        if (t <= stops.front().first) {
          c = stops.front().second;
        } else if (k + 1 >= stops.size()) {
          c = stops.back().second;
        } else {
          const double span = stops[k + 1].first - stops[k].first;
          // Stops at the same offset give the later colour.
          const double f = span > 0 ? (t - stops[k].first) / span : 1;
          const uint32_t c0 = stops[k].second, c1 = stops[k + 1].second;
          uint32_t mixed = 0;
          // Each byte, alpha included, is mixed before premultiplying; bytes 255 and 0 at f = 0.5
          // give lround(127.5) = 128.
          for (int shift = 0; shift < 32; shift += 8) {
            const double v0 = (c0 >> shift) & 0xFF, v1 = (c1 >> shift) & 0xFF;
            mixed |= static_cast<uint32_t>(std::lround(v0 + (v1 - v0) * f)) << shift;
          }
          c = mixed;
        }
        Premultiply(c, Opacity, rgba);
        std::copy(rgba, rgba + 4, FTable[i]);
      }
      FReady = true;
    }
    bool Valid() const { return !FGrad || FReady; }
    void Color(double X, double Y, float* Out) const {
      if (!FGrad) {
        std::copy(FSolid, FSolid + 4, Out);
        return;
      }
      // The pixel centre mapped back into gradient space.
      const TPoint p = Apply(FInverse, {X, Y});
      const TGradient& g = *FGrad;
      double t = 0;
      if (!g.Radial) {
        const double dx = g.X2 - g.X1, dy = g.Y2 - g.Y1, len2 = dx * dx + dy * dy;
        // The projection onto X1..X2 gives 0 at X1 and 1 at X2; X1 = 0, X2 = 10 and a point at 2.5
        // give 0.25. Coincident ends give 1.
        t = len2 > 0 ? ((p.X - g.X1) * dx + (p.Y - g.Y1) * dy) / len2 : 1;
      } else if (g.R <= 0) {
        t = 1;
      } else {
        // The focus moves inside the circle when it lies outside.
        double fx = g.Fx, fy = g.Fy;
        const double fd = std::hypot(fx - g.Cx, fy - g.Cy);
        // The focus is pulled to 0.999 of the radius, so a ray from it meets the circle exactly
        // once ahead.
        if (fd > g.R * 0.999) {
          fx = g.Cx + (fx - g.Cx) * g.R * 0.999 / fd;
          fy = g.Cy + (fy - g.Cy) * g.R * 0.999 / fd;
        }
        // Solves |focus + s (p - focus) - centre| = R for the positive s; p lies 1/s of the way to
        // the circle. Centre 0, R 10, focus 0 and p at 5 give s = 2 and t = 0.5.
        const double dx = p.X - fx, dy = p.Y - fy;
        const double a = dx * dx + dy * dy;
        if (a <= 0) {
          t = 0;
        } else {
          const double ex = fx - g.Cx, ey = fy - g.Cy;
          const double b = 2 * (dx * ex + dy * ey), c = ex * ex + ey * ey - g.R * g.R;
          const double s = (-b + std::sqrt(std::max(0.0, b * b - 4 * a * c))) / (2 * a);
          t = s > 0 ? 1 / s : 1;
        }
      }
      // Spread 1 reflects, so 1.3 becomes 0.7; spread 2 repeats, so 1.3 becomes 0.3. Other values
      // clamp, and NaN becomes 1.
      if (g.Spread == 1) {
        t = std::fmod(std::fabs(t), 2.0);
        if (t > 1) t = 2 - t;
      } else if (g.Spread == 2) {
        t -= std::floor(t);
      }
      t = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
      // The table index is t * 255 rounded.
      const float* c = FTable[static_cast<int>(t * 255 + 0.5)];
      std::copy(c, c + 4, Out);
    }

  private:
    static void Premultiply(uint32_t Argb, double Opacity, float* Out) {
      // Opacity scales the alpha, and the colour channels are multiplied by that alpha.
      const float a = static_cast<float>((Argb >> 24) / 255.0 * Opacity);
      Out[0] = ((Argb >> 16) & 0xFF) / 255.0f * a;
      Out[1] = ((Argb >> 8) & 0xFF) / 255.0f * a;
      Out[2] = (Argb & 0xFF) / 255.0f * a;
      Out[3] = a;
    }
    const TGradient* FGrad;
    float FSolid[4] = {};
    // The table is filled only for gradients.
    float FTable[256][4] = {};
    TMatrix FInverse;
    bool FReady = false;
  };

  int FW, FH;
  std::vector<float> FCell, FDelta;
  std::array<double, 4> FBox{};  // the current shape's bounding box in user units
  // Points charged against kMaxPointsPerRender over this render.
  size_t FPoints = 0;
};

}  // namespace

// Draws on top of what Pixels holds; alpha sits in the top byte and the channels are taken as
// premultiplied.
void Rasterize(const TDocument& Doc, uint32_t* Pixels, int Width, int Height) {
  // Nothing is drawn for an empty target or a document without size.
  if (Width <= 0 || Height <= 0 || Doc.Width <= 0 || Doc.Height <= 0) return;
  // The viewBox fitted into the pixels by preserveAspectRatio.
  double sx = Width / Doc.Width, sy = Height / Doc.Height, tx = 0, ty = 0;
  // With an alignment the axes share one scale, the larger for slice and the smaller otherwise.
  // Alignment 0, 1 or 2 places the leftover space as tx = leftover * Align / 2. For 32x16 pixels
  // and a 100x100 document: scale 0.16, and AlignX 1 gives tx = 8. Without one, the axes scale
  // separately.
  if (Doc.AlignX >= 0) {
    sx = sy = Doc.Slice ? std::max(sx, sy) : std::min(sx, sy);
    tx = (Width - Doc.Width * sx) * Doc.AlignX / 2;
    ty = (Height - Doc.Height * sy) * Doc.AlignY / 2;
  }
  // The view maps the viewBox origin (MinX, MinY) to (tx, ty).
  const TMatrix view{sx, 0, 0, sy, tx - Doc.MinX * sx, ty - Doc.MinY * sy};
  TLayer layer(Width, Height);
  const size_t count = static_cast<size_t>(Width) * static_cast<size_t>(Height);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c)
      layer.Px[i * 4 + static_cast<size_t>(c)] = ((Pixels[i] >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF) / 255.0f;
  TRenderer(Width, Height).Node(Doc.Root, view, layer);
  for (size_t i = 0; i < count; ++i) {
    uint32_t px = 0;
    for (int c = 0; c < 4; ++c) {
      const float v = std::clamp(layer.Px[i * 4 + static_cast<size_t>(c)], 0.0f, 1.0f);
      // Channels are clamped to 0..1 and rounded to bytes.
      px |= static_cast<uint32_t>(v * 255 + 0.5f) << (c == 3 ? 24 : 16 - 8 * c);
    }
    Pixels[i] = px;
  }
}

}  // namespace svg
