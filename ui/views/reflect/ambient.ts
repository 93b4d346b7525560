// The particle field behind Reflect: which weather the month gets, how many particles a canvas of
// a given size holds, how each particle is born, and how it moves from one animation frame to the
// next. Motion is counted per frame, not per elapsed time, so a slow frame slows the drift instead
// of making particles jump.

export type AmbientStyle = "stars" | "snow" | "rain" | "dust";

export interface AmbientParticle {
  x: number;
  y: number;
  vx: number;
  vy: number;
  size: number;
  opacity: number;
  opacityTarget: number;
  opacitySpeed: number;
  phase: number;
  phaseSpeed: number;
}

/** A source of uniform numbers in 0 … 1; tests hand in a fixed sequence. */
export type RandomSource = () => number;

// Square CSS pixels per particle: rain is dense, dust sparse.
const AREA_PER_PARTICLE: Record<AmbientStyle, number> = {
  stars: 4000,
  snow: 6000,
  rain: 2000,
  dust: 8000,
};

// How far past an edge a particle may drift before it wraps to the other side.
const WRAP_MARGIN = 5;

export function ambientStyleForMonth(date: Date = new Date()): AmbientStyle {
  const month = date.getMonth(); // 0 = January
  if (month === 11 || month === 0) return "snow";
  if (month === 3) return "rain";
  if (month >= 5 && month <= 7) return "dust";
  return "stars";
}

export function particleCount(width: number, height: number, style: AmbientStyle): number {
  return Math.max(0, Math.floor((width * height) / AREA_PER_PARTICLE[style]));
}

export function makeParticle(
  width: number,
  height: number,
  style: AmbientStyle,
  random: RandomSource = Math.random,
): AmbientParticle {
  const particle: AmbientParticle = {
    x: random() * width,
    y: random() * height,
    vx: 0,
    vy: 0,
    size: 1,
    opacity: 0,
    opacityTarget: random() * 0.6 + 0.1,
    opacitySpeed: random() * 0.003 + 0.001,
    phase: random() * Math.PI * 2,
    phaseSpeed: random() * 0.01 + 0.005,
  };
  switch (style) {
    case "stars":
      particle.size = random() * 1.5 + 0.5;
      particle.opacitySpeed = random() * 0.008 + 0.002;
      break;
    case "snow":
      particle.size = random() * 2.5 + 1;
      particle.vx = random() * 0.3 - 0.15;
      particle.vy = random() * 0.4 + 0.15;
      particle.opacityTarget = random() * 0.4 + 0.2;
      particle.phaseSpeed = random() * 0.02 + 0.01;
      break;
    case "rain":
      particle.size = random() * 0.8 + 0.3;
      particle.vx = random() * 0.2 - 0.05;
      particle.vy = random() * 2 + 1.5;
      particle.opacityTarget = random() * 0.15 + 0.05;
      break;
    case "dust":
      particle.size = random() * 2 + 0.5;
      particle.vx = random() * 0.15 - 0.075;
      particle.vy = random() * 0.08 - 0.02;
      particle.opacityTarget = random() * 0.25 + 0.05;
      particle.phaseSpeed = random() * 0.008 + 0.003;
      break;
  }
  return particle;
}

/** Moves one particle on by one animation frame, in place. */
export function advanceParticle(
  particle: AmbientParticle,
  style: AmbientStyle,
  width: number,
  height: number,
  random: RandomSource = Math.random,
): void {
  particle.phase += particle.phaseSpeed;

  if (style === "stars") {
    particle.opacity = particle.opacityTarget * (0.5 + 0.5 * Math.sin(particle.phase));
  } else if (particle.opacity < particle.opacityTarget) {
    particle.opacity = Math.min(particle.opacityTarget, particle.opacity + particle.opacitySpeed);
  }

  if (style === "snow") {
    particle.x += particle.vx + 0.2 * Math.sin(particle.phase);
    particle.y += particle.vy;
  } else if (style === "dust") {
    particle.x += particle.vx + 0.1 * Math.sin(particle.phase);
    particle.y += particle.vy + 0.05 * Math.cos(0.7 * particle.phase);
  } else {
    particle.x += particle.vx;
    particle.y += particle.vy;
  }

  if (particle.y > height + WRAP_MARGIN) {
    particle.y = -WRAP_MARGIN;
    particle.x = random() * width;
  }
  if (particle.y < -WRAP_MARGIN) particle.y = height + WRAP_MARGIN;
  if (particle.x > width + WRAP_MARGIN) particle.x = -WRAP_MARGIN;
  if (particle.x < -WRAP_MARGIN) particle.x = width + WRAP_MARGIN;
}

// Light particles on the dark theme; on the light theme dark ones at half strength, which reads
// as the same quiet presence against the paper colour. The colour is the theme's tint drawn at the
// particle's alpha: a colour text of its own for every particle in every frame made hundreds of
// strings a frame, which the script heap gathered faster than it collected them while Reflect was
// shown (tens of megabytes within seconds).
export function particleTint(dark: boolean): string {
  return dark ? "rgb(232, 228, 223)" : "rgb(26, 26, 26)";
}

export function particleAlpha(opacity: number, dark: boolean): number {
  return dark ? opacity : opacity / 2;
}

/** Draws one particle in the context's current tint and alpha (see `particleTint`, `particleAlpha`). */
export function drawParticle(context: CanvasRenderingContext2D, particle: AmbientParticle, style: AmbientStyle): void {
  if (style === "rain") {
    context.lineWidth = particle.size;
    context.beginPath();
    context.moveTo(particle.x, particle.y);
    context.lineTo(particle.x + 2 * particle.vx, particle.y + 3 * particle.vy);
    context.stroke();
    return;
  }
  context.beginPath();
  context.arc(particle.x, particle.y, particle.size, 0, Math.PI * 2);
  context.fill();
}

/** After a resize, particles left outside the new size come back in at a random place. */
export function refitParticles(
  particles: AmbientParticle[],
  width: number,
  height: number,
  random: RandomSource = Math.random,
): void {
  for (const particle of particles) {
    if (particle.x > width) particle.x = random() * width;
    if (particle.y > height) particle.y = random() * height;
  }
}
