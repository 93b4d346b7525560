import { describe, expect, it } from "vitest";
import {
  advanceParticle,
  ambientStyleForMonth,
  makeParticle,
  particleAlpha,
  particleCount,
  particleTint,
  refitParticles,
  type AmbientParticle,
  type AmbientStyle,
} from "./ambient";

const constant = (value: number) => () => value;

describe("the month's weather and the particle count", () => {
  it("snows in winter, rains in April, drifts dust in summer and shows stars otherwise", () => {
    const styles = Array.from({ length: 12 }, (_, month) => ambientStyleForMonth(new Date(2025, month, 15)));
    expect(styles).toEqual(["snow", "stars", "stars", "rain", "stars", "dust", "dust", "dust", "stars", "stars", "stars", "snow"]);
  });

  it.each<[AmbientStyle, number, number, number]>([
    ["rain", 1200, 800, 480],
    ["dust", 1200, 800, 120],
    ["stars", 1200, 800, 240],
    ["snow", 1200, 800, 160],
    ["stars", 99, 40, 0],
    ["rain", 0, 800, 0],
  ])("%s over %i x %i holds %i particles", (style, width, height, count) => {
    expect(particleCount(width, height, style)).toBe(count);
  });
});

describe("makeParticle", () => {
  it.each<[AmbientStyle, number, Partial<AmbientParticle>]>([
    ["stars", 0, { size: 0.5, vx: 0, vy: 0, opacityTarget: 0.1, opacitySpeed: 0.002, phaseSpeed: 0.005 }],
    ["stars", 1, { size: 2, vx: 0, vy: 0, opacityTarget: 0.7, opacitySpeed: 0.01, phaseSpeed: 0.015 }],
    ["snow", 0, { size: 1, vx: -0.15, vy: 0.15, opacityTarget: 0.2, opacitySpeed: 0.001, phaseSpeed: 0.01 }],
    ["snow", 1, { size: 3.5, vx: 0.15, vy: 0.55, opacityTarget: 0.6, opacitySpeed: 0.004, phaseSpeed: 0.03 }],
    ["rain", 0, { size: 0.3, vx: -0.05, vy: 1.5, opacityTarget: 0.05, opacitySpeed: 0.001, phaseSpeed: 0.005 }],
    ["rain", 1, { size: 1.1, vx: 0.15, vy: 3.5, opacityTarget: 0.2, opacitySpeed: 0.004, phaseSpeed: 0.015 }],
    ["dust", 0, { size: 0.5, vx: -0.075, vy: -0.02, opacityTarget: 0.05, opacitySpeed: 0.001, phaseSpeed: 0.003 }],
    ["dust", 1, { size: 2.5, vx: 0.075, vy: 0.06, opacityTarget: 0.3, opacitySpeed: 0.004, phaseSpeed: 0.011 }],
  ])("%s at the random extreme %i", (style, r, expected) => {
    const particle = makeParticle(400, 300, style, constant(r));
    for (const [key, value] of Object.entries(expected)) {
      expect(particle[key as keyof AmbientParticle], key).toBeCloseTo(value as number, 10);
    }
    expect(particle.opacity).toBe(0);
    expect([particle.x, particle.y, particle.phase]).toEqual([400 * r, 300 * r, 2 * Math.PI * r]);
  });
});

function particle(fields: Partial<AmbientParticle>): AmbientParticle {
  return { x: 50, y: 50, vx: 0, vy: 0, size: 1, opacity: 0, opacityTarget: 0.5, opacitySpeed: 0.2, phase: 0, phaseSpeed: 0, ...fields };
}

describe("advanceParticle", () => {
  it("twinkles stars around their target and fades the others in up to it", () => {
    const star = particle({ phaseSpeed: Math.PI / 2 });
    advanceParticle(star, "stars", 100, 100);
    expect(star.opacity).toBeCloseTo(0.5);
    advanceParticle(star, "stars", 100, 100);
    expect(star.opacity).toBeCloseTo(0.25);

    const mote = particle({});
    const seen = [1, 2, 3, 4].map(() => {
      advanceParticle(mote, "dust", 100, 100);
      return mote.opacity;
    });
    expect(seen.map((value) => Number(value.toFixed(3)))).toEqual([0.2, 0.4, 0.5, 0.5]);
  });

  it("drifts snow sideways with its phase and lets rain fall straight along its velocity", () => {
    const flake = particle({ vx: 0.1, vy: 0.3, phase: Math.PI / 2 - 0.5, phaseSpeed: 0.5 });
    advanceParticle(flake, "snow", 100, 100);
    expect(flake.x).toBeCloseTo(50.3, 10);
    expect(flake.y).toBeCloseTo(50.3, 10);
    const drop = particle({ vx: 0.1, vy: 3 });
    advanceParticle(drop, "rain", 100, 100);
    expect([drop.x, drop.y]).toEqual([50.1, 53]);
  });

  it("wraps past each edge by more than 5 px to the other side", () => {
    const cases: [Partial<AmbientParticle>, [number, number]][] = [
      [{ x: 40, y: 105.5 }, [25, -5]], // fell out at the bottom: new random x
      [{ x: 40, y: -5.5 }, [40, 105]],
      [{ x: 105.5, y: 40 }, [-5, 40]],
      [{ x: -5.5, y: 40 }, [105, 40]],
    ];
    for (const [start, expected] of cases) {
      const moved = particle(start);
      advanceParticle(moved, "rain", 100, 100, constant(0.25));
      expect([moved.x, moved.y]).toEqual(expected);
    }
  });

  it("refits particles outside a shrunk canvas and colours them by theme", () => {
    const particles = [particle({ x: 150, y: 20 }), particle({ x: 20, y: 150 }), particle({ x: 20, y: 20 })];
    refitParticles(particles, 100, 100, constant(0.5));
    expect(particles.map(({ x, y }) => [x, y])).toEqual([[50, 20], [20, 50], [20, 20]]);
    expect([particleTint(true), particleAlpha(0.4, true)]).toEqual(["rgb(232, 228, 223)", 0.4]);
    expect([particleTint(false), particleAlpha(0.4, false)]).toEqual(["rgb(26, 26, 26)", 0.2]);
  });
});
