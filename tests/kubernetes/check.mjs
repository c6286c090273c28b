// Checks Kubernetes manifests offline: every document against the API's
// schemas (kubernetes-models, Kubernetes 1.27), every field a known one
// (the schemas let unknown ones through), and what the schemas cannot
// say: the selectors match the pods' labels, the ports are ports and the
// probes and the Service name the container's, the probes are rare (each
// one starts a conversation), the sandbox is the systemd unit's (not root,
// read-only root, no privilege escalation, no capabilities, seccomp's
// default), resources are requested and limited, and a drained pod waits
// longer than the idle limit.  Then each of a table of broken copies must
// be refused, so that the checks are seen to fail.
// Usage: node check.mjs MANIFEST.yaml   (prints what is wrong; status 1)
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { parseAllDocuments } from "yaml";

const require = createRequire(import.meta.url);
// The schemas as kubernetes-models registers them, kept for the field check.
const validate = require("@kubernetes-models/validate");
const schemas = new Map();
const register = validate.register;
validate.register = (id, schema) => {
    schemas.set(id, schema);
    return register(id, schema);
};
const models = {
    "apps/v1 Deployment": [require("kubernetes-models/apps/v1").Deployment, "io.k8s.api.apps.v1.Deployment"],
    "v1 Service": [require("kubernetes-models/v1").Service, "io.k8s.api.core.v1.Service"],
    "policy/v1 PodDisruptionBudget": [require("kubernetes-models/policy/v1").PodDisruptionBudget, "io.k8s.api.policy.v1.PodDisruptionBudget"],
};

// Fields the schema does not know, as paths.
function unknownFields(value, schema, path, found) {
    if (!schema || value === null || typeof value !== "object") return;
    if (schema.$ref) return unknownFields(value, schemas.get(schema.$ref.replace(/#$/, "")), path, found);
    for (const branch of [...(schema.oneOf || []), ...(schema.anyOf || []), ...(schema.allOf || [])])
        if (branch.$ref || branch.properties) unknownFields(value, branch, path, found);
    if (Array.isArray(value)) {
        if (schema.items) value.forEach((item, i) => unknownFields(item, schema.items, `${path}[${i}]`, found));
        return;
    }
    if (schema.properties) {
        for (const [key, item] of Object.entries(value)) {
            if (key in schema.properties) unknownFields(item, schema.properties[key], `${path}.${key}`, found);
            else if (!schema.additionalProperties) found.push(`${path}.${key}: no such field`);
        }
    } else if (typeof schema.additionalProperties === "object") {
        for (const [key, item] of Object.entries(value)) unknownFields(item, schema.additionalProperties, `${path}.${key}`, found);
    }
}

const matches = (selector, labels) =>
    selector && Object.keys(selector).length > 0 && Object.entries(selector).every(([k, v]) => labels?.[k] === v);
const isPort = (n) => Number.isInteger(n) && n >= 1 && n <= 65535;

// Everything wrong with these documents, one line each.
function problems(documents) {
    const found = [];
    const byKind = {};
    for (const d of documents) {
        const key = `${d?.apiVersion} ${d?.kind}`;
        const [Model, id] = models[key] ?? [];
        if (!Model) {
            found.push(`${key}: not a kind this check knows`);
            continue;
        }
        byKind[d.kind] = d;
        try {
            new Model(d).validate();
        } catch (e) {
            found.push(`${d.kind}: ${e.message.split("\n").join("; ")}`);
        }
        if (!schemas.has(id)) found.push(`${d.kind}: its schema was not found`);
        unknownFields(d, schemas.get(id), d.kind, found);
    }
    const deployment = byKind.Deployment, service = byKind.Service, budget = byKind.PodDisruptionBudget;
    if (!deployment || !service || !budget) return [...found, "a Deployment, a Service and a PodDisruptionBudget are needed"];
    const pod = deployment.spec?.template?.spec ?? {};
    const labels = deployment.spec?.template?.metadata?.labels;
    if (!matches(deployment.spec?.selector?.matchLabels, labels)) found.push("the Deployment's selector does not match its pods' labels");
    if (!matches(service.spec?.selector, labels)) found.push("the Service's selector does not match the pods' labels");
    if (!matches(budget.spec?.selector?.matchLabels, labels)) found.push("the PodDisruptionBudget's selector does not match the pods' labels");
    if (!(deployment.spec?.replicas >= 2)) found.push("fewer than two replicas");
    const containers = pod.containers ?? [];
    const ports = containers.flatMap((c) => c.ports ?? []);
    const named = (p) => ports.some((q) => (typeof p === "string" ? q.name === p : q.containerPort === p));
    for (const p of ports) if (!isPort(p.containerPort)) found.push(`containerPort ${p.containerPort} is no port`);
    for (const p of service.spec?.ports ?? []) {
        if (!isPort(p.port)) found.push(`the Service's port ${p.port} is no port`);
        if (!named(p.targetPort)) found.push(`the Service's targetPort ${p.targetPort} is no port of the container`);
    }
    const security = pod.securityContext ?? {};
    if (security.runAsNonRoot !== true) found.push("the pod may run as root");
    if (security.seccompProfile?.type !== "RuntimeDefault") found.push("the pod's seccomp profile is not RuntimeDefault");
    for (const c of containers) {
        for (const kind of ["readinessProbe", "livenessProbe"]) {
            const probe = c[kind];
            if (!probe?.tcpSocket) found.push(`${c.name}: no ${kind} by TCP`);
            else if (!named(probe.tcpSocket.port)) found.push(`${c.name}: the ${kind} is on ${probe.tcpSocket.port}, no port of the container`);
            else if (!((probe.periodSeconds ?? 10) >= 20)) found.push(`${c.name}: the ${kind} comes more often than every 20 s, and each starts a conversation`);
        }
        const s = c.securityContext ?? {};
        if (s.allowPrivilegeEscalation !== false) found.push(`${c.name}: privilege escalation is allowed`);
        if (s.readOnlyRootFilesystem !== true) found.push(`${c.name}: the root file system is writable`);
        if (!(s.capabilities?.drop ?? []).includes("ALL")) found.push(`${c.name}: not every capability is dropped`);
        if (s.privileged) found.push(`${c.name}: privileged`);
        for (const part of ["requests", "limits"])
            for (const what of ["cpu", "memory"])
                if (!c.resources?.[part]?.[what]) found.push(`${c.name}: no ${what} in its resource ${part}`);
        const idle = Number((c.env ?? []).find((e) => e.name === "CHATTERBOTS_IDLE")?.value ?? 600);
        if (!((pod.terminationGracePeriodSeconds ?? 30) > idle))
            found.push(`${c.name}: a drained pod waits ${pod.terminationGracePeriodSeconds ?? 30} s, not longer than the idle limit of ${idle} s`);
    }
    return found;
}

// Broken copies, each of which must be refused.
const broken = {
    "replicas as a word": (d) => (d[0].spec.replicas = "three"),
    "a container without a name": (d) => delete d[0].spec.template.spec.containers[0].name,
    "no selector": (d) => delete d[0].spec.selector,
    "runAsNonRoot as a word": (d) => (d[0].spec.template.spec.securityContext.runAsNonRoot = "yes"),
    "a memory of words": (d) => (d[0].spec.template.spec.containers[0].resources.limits.memory = "lots"),
    "a misspelt probe": (d) => {
        const c = d[0].spec.template.spec.containers[0];
        c.readinesProbe = c.readinessProbe;
        delete c.readinessProbe;
    },
    "a port past 65535": (d) => (d[0].spec.template.spec.containers[0].ports[0].containerPort = 70000),
    "a selector for other pods": (d) => (d[0].spec.selector.matchLabels = { "app.kubernetes.io/name": "other" }),
    "a probe on another port": (d) => (d[0].spec.template.spec.containers[0].livenessProbe.tcpSocket.port = 7001),
    "a writable root": (d) => (d[0].spec.template.spec.containers[0].securityContext.readOnlyRootFilesystem = false),
    "a grace period shorter than the idle limit": (d) => (d[0].spec.template.spec.terminationGracePeriodSeconds = 30),
    "a Service for other pods": (d) => (d[1].spec.selector = { app: "other" }),
    "a misspelt field of the pod": (d) => (d[0].spec.template.spec.terminationGracePeriod = 660),
};

const text = readFileSync(process.argv[2], "utf8");
const parse = () => parseAllDocuments(text).map((d) => d.toJS());
let failed = false;
const found = problems(parse());
for (const line of found) console.log(`${process.argv[2]}: ${line}`);
if (found.length) failed = true;
else console.log(`${process.argv[2]}: valid for Kubernetes 1.27, and sound`);
for (const [name, breaking] of Object.entries(broken)) {
    const documents = parse();
    breaking(documents);
    if (problems(documents).length === 0) {
        console.log(`a broken copy (${name}) was taken for sound`);
        failed = true;
    }
}
if (!failed) console.log(`${Object.keys(broken).length} broken copies refused`);
process.exit(failed ? 1 : 0);
